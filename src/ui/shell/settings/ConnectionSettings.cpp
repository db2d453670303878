#include "ui/shell/settings/ConnectionSettings.h"

#include "core/APIConfig.h"
#include "core/Errors.h"
#include "store/AppStore.h"
#include "ui/kit/controls/ActionButton.h"
#include "ui/kit/controls/ErrorText.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/controls/SecondaryButton.h"
#include "ui/kit/controls/SurfaceCard.h"
#include "ui/kit/sheets/DialogKeys.h"
#include "ui/kit/theme/Tone.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

QLineEdit *plainField(const QString &name, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(name);
    // Addresses and IDs are typed exactly: no capitals or suggestions from the input method.
    field->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText | Qt::ImhPreferLatin);
    field->setClearButtonEnabled(false);
    return field;
}

} // namespace

ConnectionSettings::ConnectionSettings(AppStore *store, bool embedded, QWidget *parent)
    : QWidget(parent), m_store(store), m_embedded(embedded), m_api(plainField(QStringLiteral("apiField"), this)),
      m_captcha(plainField(QStringLiteral("captchaField"), this)), m_errorText(new ErrorText({}, this)),
      m_restore(new SecondaryButton(QStringLiteral("恢复默认"), false, this)),
      m_save(new ActionButton(QStringLiteral("保存"), {}, false, this))
{
    setObjectName(QStringLiteral("connectionSettings"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    // In the settings window the tab is already labelled "连接"; the sheet names the section.
    if (!m_embedded) {
        auto *header = new QLabel(QStringLiteral("连接"), this);
        header->setObjectName(QStringLiteral("connectionHeader"));
        header->setFont(Fonts::headline());
        Tones::apply(header, Tone::text);
        layout->addWidget(header);
    }

    auto *section = new SurfaceCard(10, this);
    auto *rows = new QFormLayout;
    rows->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    rows->setVerticalSpacing(10);
    rows->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    rows->addRow(QStringLiteral("接口地址"), m_api);
    rows->addRow(QStringLiteral("易盾业务 ID"), m_captcha);
    section->content()->addLayout(rows);
    layout->addWidget(section);

    auto *footerLabel = new QLabel(footer(), this);
    footerLabel->setObjectName(QStringLiteral("connectionFooter"));
    footerLabel->setFont(Fonts::caption());
    footerLabel->setWordWrap(true);
    footerLabel->setTextFormat(Qt::PlainText);
    Tones::apply(footerLabel, Tone::muted);
    layout->addWidget(footerLabel);

    m_errorText->setObjectName(QStringLiteral("connectionError"));
    m_errorText->hide();
    layout->addWidget(m_errorText);

    auto *buttons = new QHBoxLayout;
    m_restore->setObjectName(QStringLiteral("restoreDefaults"));
    buttons->addWidget(m_restore);
    buttons->addStretch(1);
    if (!m_embedded) {
        m_cancel = new SecondaryButton(QStringLiteral("取消"), false, this);
        m_cancel->setObjectName(QStringLiteral("cancelConnection"));
        buttons->addWidget(m_cancel);
        connect(m_cancel, &QPushButton::clicked, this, &ConnectionSettings::dismissRequested);
    }
    m_save->setObjectName(QStringLiteral("saveConnection"));
    buttons->addWidget(m_save);
    if (m_cancel)
        setTabOrder(m_cancel, m_save); // Tab follows the row: "取消" before "保存", made earlier
    layout->addSpacing(4);
    layout->addLayout(buttons);
    // In the sign-in screen's sheet "保存" is the sheet's default button and takes Return; in the
    // settings window the fields do. No other button takes Return, so it never saves twice.
    for (QPushButton *button : {m_restore, m_cancel, m_save}) {
        if (button)
            button->setAutoDefault(false);
    }

    connect(m_restore, &QPushButton::clicked, this, &ConnectionSettings::restoreDefaults);
    connect(m_save, &QPushButton::clicked, this, &ConnectionSettings::save);
    if (m_embedded) {
        m_api->installEventFilter(this);
        m_captcha->installEventFilter(this);
    }
    connect(m_store, &AppStore::tokenChanged, this, &ConnectionSettings::updateSave);
    connect(m_store, &AppStore::busyChanged, this, &ConnectionSettings::updateSave);
    load();
    updateSave();
}

QString ConnectionSettings::footer()
{
    return QStringLiteral("默认接口为 ") + APIConfig::defaultBaseURL()
           + QStringLiteral("。验证码业务 ID 需与目标服务器配置一致。修改连接前需退出登录。");
}

void ConnectionSettings::load()
{
    m_api->setText(m_store->apiURL());
    m_captcha->setText(m_store->captchaID());
}

void ConnectionSettings::restoreDefaults()
{
    m_api->setText(APIConfig::defaultBaseURL());
    m_captcha->setText(APIConfig::defaultCaptchaID());
}

void ConnectionSettings::save()
{
    try {
        m_store->configure(m_api->text(), m_captcha->text());
    } catch (...) {
        setError(describe(std::current_exception()));
        return;
    }
    setError(std::nullopt);
    if (m_embedded)
        m_store->setNotice(QStringLiteral("连接设置已保存"));
    else
        emit dismissRequested();
}

void ConnectionSettings::setError(std::optional<QString> error)
{
    m_error = std::move(error);
    m_errorText->setText(m_error.value_or(QString()));
    m_errorText->setVisible(m_error.has_value());
}

void ConnectionSettings::updateSave()
{
    // A sign-in under way finishes on the connection it started with.
    m_save->setEnabled(m_store->token().isEmpty() && !m_store->busy());
}

void ConnectionSettings::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A restored window keeps its edits; a form brought up again starts from the store.
    if (!event->spontaneous())
        load();
}

bool ConnectionSettings::eventFilter(QObject *watched, QEvent *event)
{
    // In the settings window a plain Return or Enter in a field saves, as a sheet's confirmation
    // does; with a modifier held it does nothing, as in every sheet. (The sign-in screen's sheet
    // answers the keys itself.)
    if (event->type() == QEvent::KeyPress && (watched == m_api || watched == m_captcha)) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (DialogKeys::isReturn(key)) {
            if (!DialogKeys::isModifiedReturn(key) && m_save->isEnabled())
                save();
            key->accept();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
