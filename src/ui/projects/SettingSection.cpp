/*
 * Shows a titled text in a card, cut to a few lines, with a link to expand it when it is long.
 * Changes of text and of expansion both end in showContent, which works out the line limit, the
 * link's visibility and its wording from the label's text and m_expanded. The edit button only
 * emits a signal, and it is disabled while the store is busy.
 */
#include "ui/projects/SettingSection.h"

#include "core/Graphemes.h"
#include "store/AppStore.h"
#include "ui/kit/controls/ElidedLabel.h"
#include "ui/kit/controls/SurfaceCard.h"
#include "ui/kit/theme/Brand.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/theme/SymbolBinding.h"
#include "ui/kit/theme/Tone.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int collapsedLines = 5;
// Compared with the number of characters, not lines: a text of 100 gets no link, one of 101 does.
constexpr int longText = 100;

} // namespace

SettingSection::SettingSection(AppStore *store, const QString &title, const QString &content, QWidget *parent)
    : QWidget(parent), m_store(store)
{
    auto *card = new SurfaceCard(12, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card);

    auto *top = new QHBoxLayout;
    auto *heading = new QLabel(title, card);
    heading->setFont(Fonts::headline());
    Tones::apply(heading, Tone::text);
    m_edit = new QToolButton(card);
    m_edit->setObjectName(QStringLiteral("editSection"));
    m_edit->setAutoRaise(true);
    m_edit->setCursor(Qt::PointingHandCursor);
    m_edit->setToolTip(QStringLiteral("编辑") + title);
    m_edit->setAccessibleName(QStringLiteral("编辑") + title);
    connect(m_edit, &QToolButton::clicked, this, &SettingSection::editRequested);
    top->addWidget(heading, 1);
    top->addWidget(m_edit);

    m_content = new ElidedLabel({}, collapsedLines, card);
    m_content->setObjectName(QStringLiteral("sectionContent"));
    m_content->setFont(Fonts::body());
    Tones::apply(m_content, Tone::muted);
    m_expand = new QPushButton(card);
    m_expand->setObjectName(QStringLiteral("expandSection"));
    m_expand->setFlat(true);
    // A text link, flush with the text above it.
    m_expand->setProperty("kitButton", QStringLiteral("link"));
    m_expand->setFont(Fonts::footnote());
    m_expand->setCursor(Qt::PointingHandCursor);
    Tones::apply(m_expand, Tone::green);
    connect(m_expand, &QPushButton::clicked, this, [this] { setExpanded(!m_expanded); });

    card->content()->addLayout(top);
    card->content()->addWidget(m_content);
    card->content()->addWidget(m_expand, 0, Qt::AlignLeft);
    // Without a store the button simply stays enabled. The signal tells only of later changes, so
    // the present state is read once here as well.
    if (m_store) {
        connect(m_store, &AppStore::busyChanged, this, [this] { m_edit->setEnabled(!m_store->busy()); });
        m_edit->setEnabled(!m_store->busy());
    }
    SymbolBinding::bind(m_edit, {QStringLiteral("pencil"), Brand::green, 16, Brand::muted});
    // Comes last because showContent needs both m_content and m_expand to exist.
    setContent(content);
}

bool SettingSection::isLong(const QString &content)
{
    // Graphemes are characters as the reader sees them, so an emoji joined from several code
    // points counts once.
    return Graphemes::count(content) > longText;
}

// Leaves m_expanded alone, so a card the user has opened stays open when its text is replaced.
void SettingSection::setContent(const QString &content)
{
    m_content->setText(content);
    showContent();
}

QString SettingSection::content() const
{
    return m_content->text();
}

void SettingSection::setExpanded(bool expanded)
{
    m_expanded = expanded;
    showContent();
}

void SettingSection::showContent()
{
    // A line count no text reaches stands for "unlimited".
    m_content->setMaximumLines(m_expanded ? 100000 : collapsedLines);
    m_expand->setVisible(isLong(m_content->text()));
    m_expand->setText(m_expanded ? QStringLiteral("收起") : QStringLiteral("展开全文"));
}
