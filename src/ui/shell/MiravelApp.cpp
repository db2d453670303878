#include "ui/shell/MiravelApp.h"

#include "core/LocalFile.h"
#include "ui/kit/media/MediaSaver.h"
#include "ui/kit/page/AppActivity.h"
#include "ui/kit/page/PageContext.h"
#include "ui/kit/controls/PlainText.h"
#include "ui/kit/theme/PortalColorSchemeDetector.h"
#include "ui/kit/media/RemoteImageLoader.h"
#include "ui/kit/theme/Theme.h"
#include "ui/shell/settings/AppearancePreference.h"
#include "ui/shell/MenuCommands.h"
#include "ui/shell/QtTranslation.h"
#include "ui/shell/RootView.h"
#include "ui/shell/settings/SettingsWindow.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QMainWindow>
#include <QMenuBar>

namespace {

// Tells the application when its window is first on screen.
class ShowWatcher final : public QObject {
public:
    ShowWatcher(QWidget *window, std::function<void()> onShown)
        : QObject(window), m_onShown(std::move(onShown))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && m_onShown) {
            auto onShown = std::move(m_onShown);
            m_onShown = nullptr;
            watched->removeEventFilter(this);
            onShown();
        }
        return false;
    }

private:
    std::function<void()> m_onShown;
};

// What the window shows while the session is read: the brand and a running progress line,
// nothing that depends on the session.
QWidget *startingScreen()
{
    auto *screen = new QWidget;
    screen->setObjectName(QStringLiteral("startingScreen"));
    auto *layout = new QVBoxLayout(screen);
    layout->setSpacing(16);
    layout->addStretch(1);
    auto *brand = new QLabel(QStringLiteral("Miravel"), screen);
    brand->setObjectName(QStringLiteral("startingBrand"));
    QFont font = brand->font();
    font.setPointSizeF(font.pointSizeF() * 2);
    font.setBold(true);
    brand->setFont(font);
    layout->addWidget(brand, 0, Qt::AlignHCenter);
    auto *progress = new QProgressBar(screen);
    progress->setObjectName(QStringLiteral("startingProgress"));
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedSize(240, 4);
    progress->setProperty("kitBar", QStringLiteral("accent")); // drawn by the kit's style sheet
    layout->addWidget(progress, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return screen;
}

} // namespace

MiravelApp::MiravelApp(AppStore::Dependencies dependencies, QObject *parent)
    : MiravelApp(std::move(dependencies), Options{}, parent)
{
}

MiravelApp::MiravelApp(AppStore::Dependencies dependencies, Options options, QObject *parent)
    : QObject(parent), m_dependencies(std::move(dependencies)), m_options(std::move(options))
{
    if (!m_options.revealDownloads)
        m_options.revealDownloads = [] { MediaSaver::reveal(); };
}

MiravelApp::~MiravelApp()
{
    // Windows go before the context and the store they show.
    m_settings.reset();
    m_window.reset();
    m_context.reset();
}

void MiravelApp::start()
{
    PlainText::applyToEveryLabel(this);
    applyAppearance();
    // The window is on screen before the keychain answers: a locked keyring then prompts over
    // the application, and a slow one does not delay the first window.
    m_window = std::make_unique<QMainWindow>();
    m_window->setObjectName(QStringLiteral("main"));
    m_window->setWindowTitle(QStringLiteral("Miravel"));
    m_window->setUnifiedTitleAndToolBarOnMac(true);
    m_window->setCentralWidget(startingScreen());
    m_window->resize(defaultWindowSize);
    m_window->show();
    // Copies of picks a crash or a dropped pick left behind; on a pool thread, so the window
    // does not wait for it. Only those a day old: another running instance may be uploading a
    // fresh one.
    LocalFile::sweep(QDateTime::currentDateTimeUtc().addDays(-1));
    launch();
}

QCoro::Task<void> MiravelApp::launch()
{
    QPointer<MiravelApp> self(this);
    // The keychain answers asynchronously; the window's content follows once the session is known.
    std::unique_ptr<AppStore> store;
    try {
        store = co_await AppStore::open(m_dependencies);
    } catch (...) {
        store = nullptr; // an unreadable session reads as signed out
    }
    if (!self)
        co_return;
    m_store = store ? std::move(store) : std::make_unique<AppStore>(m_dependencies, QString());
    build();
}

// The appearance is a preference, not part of the session: the first frame already has it.
void MiravelApp::applyAppearance()
{
    m_appearance = new AppearancePreference(m_dependencies.settings.get(), this);
    new QtTranslation(this); // Qt's own texts (context menus, dialog buttons) in Chinese
    m_theme = new Theme(std::make_unique<PortalColorSchemeDetector>(), this);
    m_theme->apply(m_appearance->appearance());
    connect(m_appearance, &AppearancePreference::changed, m_theme, &Theme::apply);
}

void MiravelApp::build()
{
    if (!m_window) {
        m_window = std::make_unique<QMainWindow>();
        m_window->setObjectName(QStringLiteral("main"));
        m_window->setWindowTitle(QStringLiteral("Miravel"));
        m_window->setUnifiedTitleAndToolBarOnMac(true);
        m_window->resize(defaultWindowSize);
    }
    m_images = new RemoteImageLoader(RemoteImageLoader::defaultBudgetBytes, this);
    m_activity = new AppActivity(this);
    m_activity->setWindow(m_window.get());
    m_context = std::make_unique<PageContext>(
        m_store.get(), m_activity, m_images,
        PageContext::Hooks{[this] { openSettings(); }, m_options.revealDownloads, {}}, std::move(m_options.pages));
    m_root = new RootView(*m_context, m_options.noticeDuration, m_window.get());
    m_root->setMinimumSize(minimumContentSize);
    m_window->setCentralWidget(m_root);
    m_commands = new MenuCommands(m_store.get(), m_window->menuBar(),
                                  {[this] { openSettings(); }, m_options.revealDownloads,
                                   [] { QApplication::closeAllWindows(); }});
    if (m_window->isVisible()) {
        // Shown now rather than when the layout gets to it: the root view starts the loading.
        m_root->show();
        emit shown();
        return;
    }
    new ShowWatcher(m_window.get(), [this] { emit shown(); });
    m_window->show();
}

RootView *MiravelApp::rootView() const
{
    return m_root;
}

SettingsWindow *MiravelApp::settingsWindow()
{
    if (!m_settings && m_store)
    {
        m_settings = std::make_unique<SettingsWindow>(m_store.get(), m_appearance, m_options.revealDownloads);
        // Closing the main window ends the application even while the settings are open.
        m_settings->setAttribute(Qt::WA_QuitOnClose, false);
    }
    return m_settings.get();
}

void MiravelApp::openSettings()
{
    if (SettingsWindow *window = settingsWindow())
        window->present();
}
