/*
 * Shows one work in a dialog with its picture or video cover, its prompt, and buttons to save it
 * or use it as a reference. The media area is a stack that starts on a spinner and moves to the
 * picture or to a failure symbol once the load reports. For a video, play() replaces that whole
 * area with a player, after which the stack must not be touched; m_playing guards this. Saving
 * runs as a coroutine that may outlive the dialog, and saver and player can be supplied by the
 * caller.
 */
#include "ui/inspiration/AssetDetailSheet.h"

#include "core/Errors.h"
#include "core/rules/MediaRules.h"
#include "ui/inspiration/AssetTile.h"
#include "ui/kit/controls/ActionButton.h"
#include "ui/kit/controls/SecondaryButton.h"
#include "ui/kit/media/ImageLoader.h"
#include "ui/kit/media/MediaSaver.h"
#include "ui/kit/media/NativePlayer.h"
#include "ui/kit/theme/Brand.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/theme/SymbolBinding.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Shared by the size hints of PromptScroll and the maximum height set in buildPrompt(), so that
// both stop at the same limit.
constexpr int promptMaxHeight = 140;

// A picture fitted inside its area, aspect kept, centred.
class FittedImage final : public QWidget {
public:
    FittedImage(QImage image, QWidget *parent) : QWidget(parent), m_image(std::move(image))
    {
        setObjectName(QStringLiteral("assetPicture"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Scales up as well as down. A 1000x500 image in a 400x400 area is drawn at 400x200,
        // leaving bands above and below.
        const QSize size = m_image.size().scaled(this->size(), Qt::KeepAspectRatio);
        painter.drawImage(QRect(rect().center() - QPoint(size.width() / 2, size.height() / 2), size), m_image);
    }

private:
    QImage m_image;
};

// `below`: room kept free above the bar's centre line (for the play button lying over it).
// The prompt: as tall as its text up to a limit, scrolling beyond it.
class PromptScroll final : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

    // Measures the wrapped text at the viewport's width, or at 400 while there is none.
    // heightForWidth() is negative for a widget without such a height, hence the lower bound of 0.
    // A text 60 high gives 62, one 300 high gives 140 and scrolls.
    QSize sizeHint() const override
    {
        const int width = viewport()->width() > 0 ? viewport()->width() : 400;
        const int text = widget() ? widget()->heightForWidth(width) : 0;
        return {width, qMin(promptMaxHeight, qMax(text, 0) + 2)};
    }
    // The minimum height equals the hint, so a tight column cannot squeeze a short prompt into
    // scrolling. The width may shrink to 0.
    QSize minimumSizeHint() const override { return {0, qMin(promptMaxHeight, sizeHint().height())}; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QScrollArea::resizeEvent(event);
        updateGeometry(); // the text wraps anew at the new width
    }
};

// The equal stretches centre the spacing and the bar as one block, which puts the bar about half
// of below under the middle; with 0 it is centred.
QWidget *makeSpinner(int below, QWidget *parent)
{
    auto *area = new QWidget(parent);
    auto *layout = new QVBoxLayout(area);
    auto *bar = new QProgressBar(area);
    bar->setObjectName(QStringLiteral("assetSpinner"));
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(160, 4);
    layout->addStretch(1);
    layout->addSpacing(below);
    layout->addWidget(bar, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return area;
}

} // namespace

// m_isVideo is computed from m_asset, since the parameter has been moved from by then, so the
// class must declare m_asset first. Empty save and makePlayer functions are replaced by the real
// saver and player in the body.
AssetDetailSheet::AssetDetailSheet(JSON asset, ImageLoader *loader, std::function<void(JSON)> onReuse,
                                   QWidget *parent, Save save, MakePlayer makePlayer)
    : SheetDialog(parent), m_asset(std::move(asset)), m_isVideo(AssetTile::isVideo(m_asset)),
      m_onReuse(std::move(onReuse)), m_save(std::move(save)), m_makePlayer(std::move(makePlayer)),
      m_column(new QVBoxLayout), m_media(new QStackedWidget(this)), m_notice(new QLabel(this)),
      m_download(new SecondaryButton(QStringLiteral("下载到本地"), true, this)),
      m_reuse(new ActionButton(QStringLiteral("用作参考"), QStringLiteral("plus"), true, this))
{
    setObjectName(QStringLiteral("assetDetailSheet"));
    if (!m_save)
        m_save = [](QString url, bool isVideo) { return MediaSaver::save(std::move(url), isVideo, std::nullopt, std::nullopt); };
    if (!m_makePlayer)
        m_makePlayer = [](QString url, QWidget *parent) -> QWidget * {
            return new NativePlayer(std::move(url), true, playerMaxHeight, parent);
        };
    setNavigationTitle(title(m_asset));
    setWindowTitle(title(m_asset));
    addCancelButton(QStringLiteral("关闭"))->setObjectName(QStringLiteral("closeButton"));

    m_column->setContentsMargins(16, 16, 16, 16);
    m_column->setSpacing(12);
    // The stretch gives spare height to the media. play() later looks for this same widget in
    // m_column to replace it.
    m_column->addWidget(buildMedia(), 1);
    if (!m_asset.text(u"prompt").isEmpty())
        m_column->addWidget(buildPrompt());

    m_notice->setObjectName(QStringLiteral("assetNotice"));
    m_notice->setTextFormat(Qt::PlainText);
    m_notice->setWordWrap(true);
    m_notice->setFont(Fonts::footnote());
    m_notice->setAlignment(Qt::AlignHCenter);
    m_notice->hide();
    m_column->addWidget(m_notice);

    m_download->setObjectName(QStringLiteral("downloadButton"));
    m_reuse->setObjectName(QStringLiteral("reuseButton"));
    auto *actions = new QHBoxLayout;
    actions->setSpacing(12);
    actions->addWidget(m_download, 1);
    actions->addWidget(m_reuse, 1);
    m_column->addLayout(actions);
    body()->addLayout(m_column, 1);

    connect(m_download, &QPushButton::clicked, this, &AssetDetailSheet::download);
    connect(m_reuse, &QPushButton::clicked, this, [this] {
        if (m_onReuse)
            m_onReuse(MediaRules::assetReference(m_asset));
    });

    // A video shows its cover image, as its file is not a picture; other works load the file
    // itself. This comes last because showPicture() switches pages that buildMedia() has to create
    // first, and without a loader or address it runs at once with a null image.
    const QString address = m_isVideo ? MediaRules::assetCover(m_asset) : m_asset.text(u"fileUrl");
    if (loader && !address.isEmpty())
        loader->load(address, this, [this](const QImage &image) { showPicture(image); });
    else
        showPicture(QImage());
}

QString AssetDetailSheet::title(const JSON &asset)
{
    const QString title = asset.text(u"title");
    return title.isEmpty() ? QStringLiteral("作品详情") : title;
}

QWidget *AssetDetailSheet::buildMedia()
{
    m_media->setObjectName(QStringLiteral("assetMedia"));
    // For a video the spinner moves down to clear the centred play button. With a body line height
    // of 20 the value is 2 * 20 + 24 = 64, so the bar lies about 32 below the middle.
    m_spinner = makeSpinner(m_isVideo ? 2 * QFontMetrics(Fonts::body()).height() + 24 : 0, m_media);
    // The first page added to a QStackedWidget becomes the current one, so the sheet opens on the
    // spinner.
    m_media->addWidget(m_spinner);
    auto *failed = new QLabel(m_media);
    failed->setObjectName(QStringLiteral("assetMediaFailed"));
    failed->setAlignment(Qt::AlignCenter);
    const int size = QFontMetrics(Fonts::largeTitle()).height();
    SymbolBinding::bind(failed, {m_isVideo ? QStringLiteral("film") : QStringLiteral("photo"), Brand::muted, size});
    m_failed = failed;
    m_media->addWidget(m_failed);
    m_media->setMinimumHeight(200);

    if (!m_isVideo)
        return m_media;
    // The play button lies over the picture, whatever state the picture is in.
    auto *area = new QWidget(this);
    auto *grid = new QGridLayout(area);
    grid->setContentsMargins(0, 0, 0, 0);
    // Stack and button share one grid cell. The button is created after the stack has become a
    // child of area, and later siblings are painted on top.
    grid->addWidget(m_media, 0, 0);
    m_play = new ActionButton(QStringLiteral("播放视频"), QStringLiteral("play.fill"), false, area);
    m_play->setObjectName(QStringLiteral("playButton"));
    grid->addWidget(m_play, 0, 0, Qt::AlignCenter);
    connect(m_play, &QPushButton::clicked, this, &AssetDetailSheet::play);
    return area;
}

QWidget *AssetDetailSheet::buildPrompt()
{
    auto *scroll = new PromptScroll(this);
    scroll->setObjectName(QStringLiteral("assetPrompt"));
    scroll->setFrameShape(QFrame::NoFrame);
    // Keeps the label as wide as the viewport, so the text wraps instead of running out sideways,
    // where no scroll bar is offered.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMaximumHeight(promptMaxHeight);
    auto *label = new QLabel(m_asset.text(u"prompt"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The scroll area measures the wrapped text by its width; the label's own minimum (a
    // narrow wrap) would otherwise force a scroll bar onto a single line.
    label->setMinimumSize(1, 1);
    QPalette colors = label->palette();
    colors.setColor(QPalette::WindowText, Brand::muted.resolve(Brand::isDark(palette())));
    label->setPalette(colors);
    scroll->setWidget(label);
    // setWidget() switches the label's background filling on, so it has to be switched off after
    // that call for the sheet's own background to show through.
    scroll->viewport()->setAutoFillBackground(false);
    label->setAutoFillBackground(false);
    return scroll;
}

// Receives the result of the load; a null image stands for failure. A picture arriving after
// play() is dropped, because the stack it would join is being deleted.
void AssetDetailSheet::showPicture(const QImage &image)
{
    if (m_playing)
        return;
    if (image.isNull()) {
        m_media->setCurrentWidget(m_failed);
        return;
    }
    m_picture = new FittedImage(image, m_media);
    m_media->addWidget(m_picture);
    m_media->setCurrentWidget(m_picture);
}

// Derives the state from the page on show instead of storing it. m_playing is tested first because
// m_media no longer exists once the replaced area is deleted.
QString AssetDetailSheet::phase() const
{
    if (m_playing)
        return QStringLiteral("playing");
    if (m_picture && m_media->currentWidget() == m_picture)
        return QStringLiteral("loaded");
    if (m_media->currentWidget() == m_failed)
        return QStringLiteral("failed");
    return QStringLiteral("loading");
}

void AssetDetailSheet::play()
{
    if (m_playing)
        return;
    // Set before anything is replaced, so that showPicture() and phase() stay away from the stack
    // from here on.
    m_playing = true;
    // The player takes the picture's place for as long as the sheet is open.
    QWidget *area = m_play->parentWidget();
    m_player = m_makePlayer(m_asset.text(u"fileUrl"), this);
    m_player->setObjectName(QStringLiteral("assetPlayer"));
    // replaceWidget() returns the old layout item, which the caller must delete; the widget itself
    // is not deleted with it.
    delete m_column->replaceWidget(area, m_player); // the layout hands the old item over
    area->hide();
    // Deletion is deferred because this runs inside the click of m_play, a child of area. The
    // stack and its pages go with it.
    area->deleteLater();
    m_play = nullptr;
    m_player->show();
}

QString AssetDetailSheet::notice() const
{
    // isHidden() reports an explicit hide only, so a notice that was set can be read even while
    // the sheet itself is not on screen.
    return m_notice->isHidden() ? QString() : m_notice->text();
}

// An empty text hides the label. The colour is resolved on each call and so matches the light or
// dark palette of that moment.
void AssetDetailSheet::setNotice(const QString &notice)
{
    m_notice->setText(notice);
    QPalette colors = m_notice->palette();
    colors.setColor(QPalette::WindowText, Brand::green.resolve(Brand::isDark(palette())));
    m_notice->setPalette(colors);
    m_notice->setVisible(!notice.isEmpty());
}

void AssetDetailSheet::setSaving(bool saving)
{
    m_saving = saving;
    m_download->setText(saving ? QStringLiteral("保存中…") : QStringLiteral("下载到本地"));
    m_download->setEnabled(!saving);
}

// Ignores calls while a save is running. The returned task can be dropped: a QCoro task starts at
// once and continues without its Task object.
void AssetDetailSheet::download()
{
    if (m_saving)
        return;
    setSaving(true); // the last notice stays until this outcome is known
    runDownload();
}

QCoro::Task<void> AssetDetailSheet::runDownload()
{
    // Lives in the coroutine frame, so it can still be asked after the sheet is deleted during the
    // wait. Until that check only locals may be touched.
    const QPointer<AssetDetailSheet> self(this);
    QString outcome;
    try {
        co_await m_save(m_asset.text(u"fileUrl"), m_isVideo);
        outcome = QStringLiteral("已保存到「下载/Miravel」");
    } catch (...) {
        outcome = describe(std::current_exception());
    }
    if (!self)
        co_return; // closed meanwhile: the file is saved all the same
    setNotice(outcome);
    setSaving(false);
}
