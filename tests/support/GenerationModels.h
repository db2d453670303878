#pragma once

#include "core/JSON.h"

#include <QString>

// Generation models as the service lists them: two of a kind, the first with a choice, a number,
// two switches (the first on by default) and room for images.
inline JSON generationModels(const QString &kind)
{
    const JSON config = JSON::parse(R"({
        "fields": [
          {"key": "ratio", "label": "画面比例", "options": [{"value": "16:9", "label": "横屏 16:9"}, {"value": "9:16", "label": "竖屏 9:16"}]},
          {"key": "duration", "label": "时长（秒）", "default": 5},
          {"key": "sound", "label": "生成音效", "type": "boolean", "default": true},
          {"key": "fixed", "label": "固定镜头", "type": "boolean"}
        ],
        "constraints": {"references": {"image": {"max": 4}}}})");
    return JSON::object(
        {{"list", JSON::array({JSON::object({{"id", "g1"}, {"name", JSON(kind + QStringLiteral(" Pro"))}, {"generationConfig", config}}),
                               JSON::object({{"id", "g2"}, {"name", JSON(kind + QStringLiteral(" Lite"))}})})}});
}
