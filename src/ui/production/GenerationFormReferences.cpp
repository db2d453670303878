// The prompt and the reference list of the generation form: uploads, removal, project materials,
// extraction and association.
#include "ui/production/GenerationForm.h"

#include "core/rules/References.h"
#include "store/AppStore.h"
#include "ui/production/MaterialSelection.h"

#include <algorithm>

namespace {

const QString imageType = QStringLiteral("image");

} // namespace

// An absent argument leaves that member as it was. A present one that equals the current value
// counts as no change, so setting the same list again ends without a signal or a call to the page.
void GenerationForm::assignContent(std::optional<QString> prompt, std::optional<QList<JSON>> references)
{
    // Both comparisons run before the moves below, since afterwards the members already hold the
    // new values and nothing would differ.
    const bool promptChanged = prompt && *prompt != m_prompt;
    const bool referencesChanged = references && *references != m_refs;
    if (prompt)
        m_prompt = std::move(*prompt);
    if (references)
        m_refs = std::move(*references);
    // One report after both: a page must never see the new prompt with the old references.
    if (!promptChanged && !referencesChanged)
        return;
    emit changed();
    if (m_inputs.onReferenceEdit)
        m_inputs.onReferenceEdit(m_prompt, m_refs);
}

void GenerationForm::setPrompt(const QString &prompt)
{
    if (prompt == m_prompt)
        return;
    assignContent(prompt, std::nullopt);
}

void GenerationForm::removeReference(qsizetype index)
{
    if (index < 0 || index >= m_refs.size() || !editingEnabled())
        return;
    // Edited as a copy, because assignContent() detects a change by comparing with m_refs.
    // Removing from m_refs in place would make both lists equal and neither the sheet nor the page
    // would be told.
    QList<JSON> references = m_refs;
    references.removeAt(index);
    assignContent(std::nullopt, references);
}

// ---- uploads

void GenerationForm::upload(MediaKind kind, const LocalFile &file)
{
    if (!m_store || m_store->busy()) {
        // The copy is ours once picked; nothing will upload it now.
        file.cleanup();
        return;
    }
    m_store->upload(file, uploadKind(kind), m_inputs.project, this,
                    [this, kind](QString address) { uploaded(kind, address); });
}

void GenerationForm::uploaded(MediaKind kind, const QString &address)
{
    const QString type = rawValue(kind);
    // Named by the count when the upload lands, so a removal in between shifts the number.
    const QString name = QStringLiteral("上传的%1 %2").arg(kindLabel(kind)).arg(count(type) + 1);
    // With two images listed when the upload lands, count() gives 2 and the entry becomes "上传的图片
    // 3".
    QList<JSON> references = m_refs;
    references << JSON::object({{QStringLiteral("url"), JSON(address)},
                                {QStringLiteral("mediaType"), JSON(type)},
                                {QStringLiteral("name"), JSON(name)}});
    assignContent(std::nullopt, references);
}

// ---- project materials

QList<JSON> GenerationForm::offeredMaterials() const
{
    return MaterialSelection::offered(m_inputs.availableMaterials);
}

QStringList GenerationForm::selectedMaterialIds() const
{
    return MaterialSelection::selectedIds(m_refs);
}

void GenerationForm::applyMaterialChoice(const QStringList &chosen)
{
    assignContent(std::nullopt, MaterialSelection::rebuilt(m_refs, m_inputs.availableMaterials, chosen));
}

// ---- extraction and association

void GenerationForm::referenceTaskStateChanged()
{
    // The clock is read only on the step from idle to running. If a task starts at 1000 ms and
    // another state change arrives at 4000 ms, m_started stays 1000, so the waiting time keeps
    // counting from the start.
    const bool running = referenceTaskRunning();
    if (running && !m_taskWasRunning)
        m_started = m_clock();
    m_taskWasRunning = running;
    emit changed();
}

void GenerationForm::extract()
{
    if (!m_inputs.extract || !extractEnabled())
        return;
    m_notice.clear();
    emit changed();
    // The completion can arrive after the form is gone. The QPointer is null by then, where a
    // captured this would dangle.
    const QPointer<GenerationForm> self(this);
    m_inputs.extract(this, [self](JSON result) {
        if (self)
            self->extracted(result);
    });
}

void GenerationForm::extracted(const JSON &result)
{
    const QList<JSON> incoming = result.rows(u"list");
    // The old and the new list are both needed to find the mentions that lost their reference, so
    // m_refs must stay untouched until assignContent() at the end.
    const QList<JSON> next = References::replaceExtracted(m_refs, incoming, maxFor(imageType));
    const QString prompt = References::removeDroppedMentions(m_prompt, m_refs, next);
    // Uploads have no "materialId" and stay out of the number shown. With five incoming rows and
    // three materials in the new list, the notice says 3 and adds the remark about the model's
    // limit.
    const qsizetype materials = std::count_if(next.cbegin(), next.cend(), [](const JSON &reference) {
        return !reference.text(u"materialId").isEmpty();
    });
    if (incoming.isEmpty()) {
        m_notice = QStringLiteral("未找到匹配素材，已清空项目素材选择，保留上传内容");
    } else {
        m_notice = QStringLiteral("已提取 %1 项参考素材").arg(materials);
        if (materials < incoming.size())
            m_notice += QStringLiteral("，部分素材因模型数量限制未加入");
    }
    assignContent(prompt, next);
    // assignContent() stays silent when prompt and references come out unchanged, yet the notice
    // is new and has to be drawn. After a real change this is a second, harmless redraw.
    emit changed();
}

void GenerationForm::associate()
{
    if (!m_inputs.associate || !associateEnabled())
        return;
    if (!m_prompt.contains(u'@')) {
        m_notice = QStringLiteral("请先在提示词中用 @素材名称 标记需要关联的角色、场景或道具");
        emit changed();
        return;
    }
    m_notice.clear();
    emit changed();
    const QPointer<GenerationForm> self(this);
    m_inputs.associate(m_prompt, this, [self](JSON result) {
        if (self)
            self->associated(result);
    });
}

void GenerationForm::associated(const JSON &result)
{
    const QList<JSON> incoming = result.rows(u"references");
    const QList<JSON> merged = References::mergeAssociated(m_refs, incoming, maxFor(imageType));
    // Has to be taken before assignContent() replaces m_refs, otherwise the difference would be
    // zero.
    const qsizetype added = merged.size() - m_refs.size();
    QList<JSON> matched;
    // An incoming entry matches when its id is in the merged list, even if it was there before.
    // With four incoming, one already listed, two added and one left out, the notice reports 2
    // added, and 3 matched against 4 incoming brings the remark about the limit.
    for (const JSON &entry : incoming) {
        const QString id = entry.id();
        if (std::any_of(merged.cbegin(), merged.cend(), [&id](const JSON &reference) { return reference.id() == id; }))
            matched << entry;
    }
    const QString content = result.text(u"content");
    // Without returned content this stays empty, and assignContent() then keeps the prompt the
    // user wrote.
    std::optional<QString> prompt;
    if (!content.isEmpty())
        prompt = References::associatedPrompt(content, matched);
    if (incoming.isEmpty()) {
        m_notice = QStringLiteral("未找到可关联的图片素材");
    } else {
        m_notice = QStringLiteral("已新增 %1 项参考素材").arg(added);
        if (matched.size() < incoming.size())
            m_notice += QStringLiteral("，部分素材因模型数量限制未加入");
    }
    assignContent(prompt, merged);
    emit changed();
}

QString GenerationForm::kindLabel(MediaKind kind)
{
    switch (kind) {
    case MediaKind::image:
        return QStringLiteral("图片");
    case MediaKind::video:
        return QStringLiteral("视频");
    case MediaKind::audio:
        return QStringLiteral("音频");
    case MediaKind::script:
        return QStringLiteral("剧本");
    }
    return {};
}
