/*
 * Builds a column of three blocks once and from then on changes only their texts, symbols and
 * enabled state. Page data comes in through display(), which overwrites what it shows and so can
 * run on each refresh. The expanded state is kept apart from that data, so text the user opened
 * stays open when new data arrives. Clicks on the two panel buttons leave as signals for the owner
 * to act on, while expanding the text is handled here.
 */
#include "ui/production/StoryboardCreateTab.h"

#include "ui/kit/controls/ElidedLabel.h"
#include "ui/kit/controls/SurfaceCard.h"
#include "ui/kit/controls/SymbolLabel.h"
#include "ui/kit/theme/Brand.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/theme/Tone.h"
#include "ui/production/PanelButton.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <limits>

namespace {

// The preview card keeps a width-to-height ratio of 1.8 while its content fits.
class RatioButtonHost final : public QWidget {
public:
    explicit RatioButtonHost(QWidget *child, QWidget *parent) : QWidget(parent), m_child(child)
    {
        // The child is held without a layout: it becomes a plain child widget and resizeEvent()
        // stretches it over the host, so its own size hints reach the column only through
        // heightForWidth().
        child->setParent(this);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    // Never shorter than what the card shows: its rows would be drawn over one another.
    int heightForWidth(int width) const override
    {
        // At a width of 540 the ratio gives 300, the same pair as sizeHint(). If the card needs at
        // least 320 there, 320 wins and the ratio is given up.
        return qMax(qRound(width / 1.8), m_child->minimumSizeHint().height());
    }
    QSize sizeHint() const override { return {540, 300}; }

protected:
    void resizeEvent(QResizeEvent *) override { m_child->setGeometry(rect()); }

private:
    QWidget *m_child;
};

} // namespace

// Members are initialised in the order the class declares them, so m_preview and m_chooser must
// stay declared ahead of the labels that take them as parent. m_preview starts without a parent
// and gets one when the ratio host adopts it.
StoryboardCreateTab::StoryboardCreateTab(QWidget *parent)
    : QWidget(parent), m_preview(new PanelButton(Qt::Vertical, 16, true)),
      m_previewSymbol(new SymbolLabel(QStringLiteral("film"), Brand::muted, 46, m_preview)),
      m_previewTitle(new QLabel(m_preview)), m_previewNote(new QLabel(m_preview)),
      m_expand(new QPushButton(this)), m_content(new ElidedLabel(QString(), 4, this)),
      m_chooser(new PanelButton(Qt::Horizontal, 12, true, this)), m_chooserNote(new QLabel(m_chooser))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);

    m_preview->setObjectName(QStringLiteral("previewCard"));
    m_preview->content()->setSpacing(10);
    // Equal stretches here and after the last label keep the symbol and both texts in the middle
    // when the ratio makes the card taller than they need.
    m_preview->content()->addStretch(1);
    m_preview->content()->addWidget(m_previewSymbol, 0, Qt::AlignHCenter);
    m_previewTitle->setFont(Fonts::headline());
    m_previewTitle->setAlignment(Qt::AlignCenter);
    Tones::apply(m_previewTitle, Tone::text);
    m_previewNote->setFont(Fonts::footnote());
    m_previewNote->setAlignment(Qt::AlignCenter);
    Tones::apply(m_previewNote, Tone::muted);
    m_preview->content()->addWidget(m_previewTitle);
    m_preview->content()->addWidget(m_previewNote);
    m_preview->content()->addStretch(1);
    connect(m_preview, &QAbstractButton::clicked, this, &StoryboardCreateTab::previewRequested);
    column->addWidget(new RatioButtonHost(m_preview, this));

    auto *card = new SurfaceCard(12, this);
    card->setObjectName(QStringLiteral("shotContent"));
    auto *top = new QHBoxLayout;
    auto *headline = new QLabel(QStringLiteral("镜头内容"), card);
    headline->setFont(Fonts::headline());
    Tones::apply(headline, Tone::text);
    m_expand->setParent(card);
    m_expand->setObjectName(QStringLiteral("expandContent"));
    m_expand->setFlat(true);
    m_expand->setCursor(Qt::PointingHandCursor);
    Tones::apply(m_expand, Tone::green);
    m_expand->setProperty("kitButton", QStringLiteral("link"));
    connect(m_expand, &QPushButton::clicked, this, &StoryboardCreateTab::toggleExpanded);
    top->addWidget(headline);
    top->addStretch(1);
    top->addWidget(m_expand);
    card->content()->addLayout(top);
    m_content->setParent(card);
    m_content->setObjectName(QStringLiteral("shotText"));
    Tones::apply(m_content, Tone::soft);
    card->content()->addWidget(m_content);
    column->addWidget(card);

    m_chooser->setObjectName(QStringLiteral("referenceChooser"));
    m_chooser->content()->setSpacing(12);
    m_chooser->content()->addWidget(new SymbolLabel(QStringLiteral("photo.on.rectangle"), Brand::muted, 22, m_chooser));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *title = new QLabel(QStringLiteral("参考素材"), m_chooser);
    title->setFont(Fonts::headline());
    Tones::apply(title, Tone::text);
    m_chooserNote->setFont(Fonts::footnote());
    Tones::apply(m_chooserNote, Tone::muted);
    texts->addWidget(title);
    texts->addWidget(m_chooserNote);
    // The stretch of 1 gives the texts all the spare width, which pushes the chevron to the far
    // edge.
    m_chooser->content()->addLayout(texts, 1);
    m_chooser->content()->addWidget(new SymbolLabel(QStringLiteral("chevron.right"), Brand::muted, 12, m_chooser));
    connect(m_chooser, &QAbstractButton::clicked, this, &StoryboardCreateTab::chooseReferences);
    column->addWidget(m_chooser);
    m_expand->setText(QStringLiteral("展开"));
}

void StoryboardCreateTab::toggleExpanded()
{
    m_expanded = !m_expanded;
    m_expand->setText(m_expanded ? QStringLiteral("收起") : QStringLiteral("展开"));
    // Collapsed text goes back to 4 lines, the limit the label was built with, so the two numbers
    // must change together. The expanded limit is over a billion lines, which in practice is none.
    m_content->setMaximumLines(m_expanded ? std::numeric_limits<int>::max() / 2 : 4);
}

void StoryboardCreateTab::display(const JSON &data, bool playable, qsizetype selected, bool busy)
{
    m_previewSymbol->setSymbol(playable ? QStringLiteral("play.circle.fill") : QStringLiteral("film"),
                               playable ? Brand::green : Brand::muted);
    m_previewTitle->setText(playable ? QStringLiteral("播放分镜") : QStringLiteral("等待第一版画面"));
    m_previewNote->setText(playable ? QStringLiteral("点击预览 · 自动适配横竖屏")
                                    : QStringLiteral("设置参考素材后，生成你的分镜视频"));
    // The visible words sit in child labels and not in the button's own text, so the accessible
    // name is copied from the title and has to be set after it.
    m_preview->setAccessibleName(m_previewTitle->text());
    // Playing needs both a video and an idle page; the chooser further down needs only the idle
    // page.
    m_preview->setEnabled(playable && !busy);
    const QString content = data.text(u"content");
    m_content->setText(content.isEmpty() ? QStringLiteral("暂无镜头内容") : content);
    // A count of 3 reads "已选择 3 项", while zero falls back to the invitation to choose.
    m_chooserNote->setText(selected >= 1 ? QStringLiteral("已选择 %1 项").arg(selected)
                                         : QStringLiteral("选择角色、场景或道具"));
    m_chooser->setAccessibleName(QStringLiteral("参考素材 ") + m_chooserNote->text());
    m_chooser->setEnabled(!busy);
}
