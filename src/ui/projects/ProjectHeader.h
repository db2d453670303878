#pragma once

#include "core/JSON.h"

#include <QWidget>

class ElidedLabel;
class QLabel;

// The top of a project's episode and player tabs: the project's name and a muted line with the
// episode count and the picture ratio.
class ProjectHeader final : public QWidget {
    Q_OBJECT
public:
    explicit ProjectHeader(const JSON &project = JSON::object(), QWidget *parent = nullptr);

    void setProject(const JSON &project);

    // The name, or "项目工作台" for a project without one.
    static QString titleText(const JSON &project);
    // "N 集", then " · " and the ratio when there is one.
    static QString lineText(const JSON &project);

    QString title() const;
    QString line() const;

private:
    ElidedLabel *m_title;
    QLabel *m_line;
};
