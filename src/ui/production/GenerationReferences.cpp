/*
 * Shows the form's references grouped by media type and offers the acts that change them. Removal
 * and the automatic tasks call the form directly, while uploads and the project-material picker
 * are only requested through signals. The constructor lays out the fixed parts, and refresh()
 * brings texts, enabled states and entries in line with the form. Entries are rebuilt only when
 * the reference list differs from the one last shown. The remove buttons carry positions in the
 * form's list, so refresh() has to follow a change of that list before they are pressed again.
 */
#include "ui/production/GenerationReferences.h"

#include "ui/kit/controls/ElidedLabel.h"
#include "ui/kit/controls/SecondaryButton.h"
#include "ui/kit/controls/SurfaceCard.h"
#include "ui/kit/controls/Thumbnail.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/theme/Tone.h"
#include "ui/production/GenerationForm.h"
#include "store/AppStore.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainterPath>
#include <QRegion>

namespace {

QLabel *footnote(const QString &text, Tone tone, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(Fonts::footnote());
    label->setWordWrap(true);
    Tones::apply(label, tone);
    return label;
}

} // namespace

// The form must exist here, since its inputs decide which controls are created. Later uses go
// through m_form and check it first. The inputs are read once, so a control absent at this point
// does not appear afterwards.
GenerationReferences::GenerationReferences(GenerationForm *form, ImageLoader *images, QWidget *parent)
    : QWidget(parent), m_form(form), m_images(images), m_layout(new QVBoxLayout(this)),
      m_notice(footnote(QString(), Tone::green, this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(16);
    auto *headline = new QLabel(QStringLiteral("多模态参考"), this);
    headline->setFont(Fonts::headline());
    Tones::apply(headline, Tone::text);
    m_layout->addWidget(headline);

    const GenerationInputs &inputs = form->inputs();
    // Adds a left-aligned button with its note below. The click is connected with the form as
    // receiver, so Qt drops the connection when the form is destroyed. The button starts without
    // text because its label depends on whether the task is running, which refresh() decides.
    const auto automatic = [this](const QString &name, const QString &note, auto act) {
        auto *button = new SecondaryButton(QString(), false, this);
        button->setObjectName(name);
        connect(button, &QPushButton::clicked, m_form.data(), act);
        auto *row = new QHBoxLayout;
        row->addWidget(button);
        row->addStretch(1);
        m_layout->addLayout(row);
        m_layout->addWidget(footnote(note, Tone::muted, this));
        return button;
    };
    // Without the callback no button is made, which is why refresh() and focusStops() test the
    // pointer before using it.
    if (inputs.extract)
        m_extract = automatic(QStringLiteral("extractReferences"),
                              QStringLiteral("根据已保存的分镜内容选取素材，无需 @；替换已选项目素材，保留上传内容。"
                                             "调用文本模型并消耗积分。"),
                              &GenerationForm::extract);
    if (inputs.associate)
        m_associate = automatic(QStringLiteral("associateReferences"),
                                QStringLiteral("按提示词中的 @素材名称 关联本集素材，与网页版一致；"
                                               "会调用项目文本模型并消耗积分。"),
                                &GenerationForm::associate);
    m_notice->setObjectName(QStringLiteral("referenceNotice"));
    m_layout->addWidget(m_notice);
    for (MediaKind kind : {MediaKind::image, MediaKind::video, MediaKind::audio})
        addSection(kind);
    if (inputs.allowProjectMaterials) {
        m_materials = new SecondaryButton(QStringLiteral("从项目素材添加"), true, this);
        m_materials->setObjectName(QStringLiteral("projectMaterials"));
        connect(m_materials, &QPushButton::clicked, this, &GenerationReferences::materialsRequested);
        m_layout->addWidget(m_materials);
    }
    m_layout->addStretch(1);
}

// Creates one card with a heading, an upload button, the note for an unsupported type and an empty
// column for entries. The section's type is the raw value of the kind, the same text the form
// writes as "mediaType" for an upload, so an uploaded file shows up under the matching card.
void GenerationReferences::addSection(MediaKind kind)
{
    Section section{rawValue(kind), kind, new SurfaceCard(12, this), nullptr, nullptr, nullptr, nullptr, {}};
    section.card->setObjectName(QStringLiteral("section-") + section.type);
    auto *top = new QHBoxLayout;
    section.heading = new QLabel(section.card);
    Tones::apply(section.heading, Tone::text);
    section.upload = new SecondaryButton(QStringLiteral("上传") + GenerationForm::kindLabel(kind), false, section.card);
    section.upload->setObjectName(QStringLiteral("upload-") + section.type);
    // Captures the kind and not the section, which is a local variable here and is copied into
    // m_sections.
    connect(section.upload, &QPushButton::clicked, this, [this, kind] { emit uploadRequested(kind); });
    top->addWidget(section.heading);
    top->addStretch(1);
    top->addWidget(section.upload);
    section.card->content()->addLayout(top);
    section.unsupported = footnote(QStringLiteral("当前模型或生成模式不支持%1参考").arg(GenerationForm::kindLabel(kind)), Tone::muted,
                                   section.card);
    section.card->content()->addWidget(section.unsupported);
    section.entries = new QVBoxLayout;
    section.entries->setSpacing(8);
    section.card->content()->addLayout(section.entries);
    m_layout->addWidget(section.card);
    // Appended last, because the list receives a copy: a pointer set on the local section after
    // this would be missing from the stored one.
    m_sections.append(section);
}

// Replaces all entry rows of one section with new ones for the current references. Enabling the
// new buttons is left to refresh().
void GenerationReferences::rebuildEntries(Section &section)
{
    // Later: the row of a pressed "移除" is still inside its click.
    while (QLayoutItem *item = section.entries->takeAt(0)) {
        item->widget()->hide();
        item->widget()->deleteLater();
        delete item;
    }
    // The old buttons go away with their rows, so their pointers must not stay behind for
    // refresh() or focusStops().
    section.removers.clear();
    const QList<JSON> &references = m_form->references();
    // The index runs over the whole list and skips other types. For image, video, image the image
    // section gets buttons for 0 and 2, and the video section one for 1.
    for (qsizetype index = 0; index < references.size(); ++index) {
        const JSON &reference = references[index];
        if (reference.text(u"mediaType") != section.type)
            continue;
        auto *row = new QWidget(section.card);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);
        if (section.kind == MediaKind::image) {
            auto *thumb = new Thumbnail(m_images, reference.text(u"url"), 1, false, Thumbnail::ContentMode::fill, row);
            thumb->setFixedSize(44, 44);
            QPainterPath corners;
            corners.addRoundedRect(QRectF(0, 0, 44, 44), 6, 6);
            // A widget mask has hard edges and does not follow a resize. It fits because the
            // thumbnail is fixed at 44 by 44, so the size and the rectangle above must change
            // together.
            thumb->setMask(QRegion(corners.toFillPolygon().toPolygon()));
            layout->addWidget(thumb);
        }
        const QString name = reference.text(u"name");
        // An entry without a name falls back to its kind, for example "参考图片".
        auto *label = new ElidedLabel(name.isEmpty() ? QStringLiteral("参考") + GenerationForm::kindLabel(section.kind) : name, 2, row);
        Tones::apply(label, Tone::text);
        layout->addWidget(label, 1);
        auto *remove = new SecondaryButton(QStringLiteral("移除"), false, row);
        remove->setObjectName(QStringLiteral("removeReference"));
        // The visible text is the same on all remove buttons, so the accessible name adds the
        // entry's label to tell them apart.
        remove->setAccessibleName(QStringLiteral("移除 ") + label->text());
        // By its place in the whole list, whatever lies between entries of this type.
        connect(remove, &QPushButton::clicked, this, [this, index] {
            if (m_form)
                m_form->removeReference(index);
        });
        layout->addWidget(remove);
        section.entries->addWidget(row);
        section.removers << remove;
    }
}

// Follows the order on screen: automatic tasks, then per section the upload button and its remove
// buttons, then the project materials. Disabled buttons are included. The list goes out of date
// once refresh() rebuilds the entries.
QList<QWidget *> GenerationReferences::focusStops() const
{
    QList<QWidget *> stops;
    for (QPushButton *automatic : {m_extract, m_associate}) {
        if (automatic)
            stops << automatic;
    }
    for (const Section &section : m_sections) {
        stops << section.upload;
        for (QPushButton *remove : section.removers)
            stops << remove;
    }
    if (m_materials)
        stops << m_materials;
    return stops;
}

void GenerationReferences::refresh()
{
    if (!m_form)
        return;
    AppStore *store = m_form->store();
    if (m_extract) {
        m_extract->setText(store->extractingReferences() ? QStringLiteral("正在提取…") : QStringLiteral("自动提取"));
        m_extract->setEnabled(m_form->extractEnabled());
    }
    if (m_associate) {
        m_associate->setText(store->associating() ? QStringLiteral("正在关联…") : QStringLiteral("自动关联素材"));
        m_associate->setEnabled(m_form->associateEnabled());
    }
    m_notice->setText(m_form->notice());
    m_notice->setVisible(!m_form->notice().isEmpty());
    // Rebuilding destroys the remove buttons and thumbnails. A refresh that brings only a new
    // notice or another enabled state therefore keeps the existing rows, and with them the
    // keyboard focus. The first call builds regardless of the comparison.
    const bool referencesChanged = !m_built || m_shownReferences != m_form->references();
    m_built = true;
    m_shownReferences = m_form->references();
    for (Section &section : m_sections) {
        const qint64 maximum = m_form->maxFor(section.type);
        // With two images and a maximum of nine this reads "图片 · 2 / 9".
        section.heading->setText(QStringLiteral("%1 · %2 / %3")
                                     .arg(GenerationForm::kindLabel(section.kind))
                                     .arg(m_form->count(section.type))
                                     .arg(maximum));
        section.upload->setEnabled(m_form->uploadEnabled(section.type));
        // A maximum of zero brings up the note but hides no entries, so references kept from
        // another model stay visible and can be removed while editing is allowed.
        section.unsupported->setVisible(maximum == 0);
        // All sections are rebuilt, even if just one type changed. Removing the first of image,
        // video, image moves the video from 1 to 0, and a video button left as it was would then
        // address the wrong entry.
        if (referencesChanged)
            rebuildEntries(section);
        // Runs on each refresh, after any rebuild: it covers new buttons as well as old ones whose
        // permission changed while the list stayed the same.
        for (QPushButton *remove : std::as_const(section.removers))
            remove->setEnabled(m_form->editingEnabled());
    }
    if (m_materials)
        m_materials->setEnabled(m_form->projectMaterialsEnabled());
}
