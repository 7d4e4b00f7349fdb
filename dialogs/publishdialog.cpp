/*
 * Shows the stored publishing settings for editing and, on OK, checks them and stores them in two
 * places. The broker, topic and user go through writePublishSettings to the settings file, the
 * password to a file of its own. okClicked makes its checks before it writes anything, and a
 * refusal or failure at any step shows a message and leaves the dialog open.
 */
#include "dialogs/publishdialog.h"

#include "dialogs/dialogbuttons.h"
#include "meter/meterstate.h"
#include "publish/passwordfile.h"
#include "publish/publishsettings.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>

namespace zrm {

namespace {

// The limit is set after the text, and Qt then cuts a longer stored text to its first 1023
// characters.
QLineEdit* field(QWidget* parent, const char* name, const std::string& text) {
    auto* edit = new QLineEdit(QString::fromStdString(text), parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaxLength(1023);
    return edit;
}

} // namespace

PublishDialog::PublishDialog(const Settings& settings, QWidget* parent)
    : QDialog(parent), m_iniPath(settings.IniPath),
      m_passwordPath(passwordFilePath(settings.ProgramFolder)), m_message(messageBoxHandler(this)) {
    setObjectName(QStringLiteral("frmPublish"));
    setWindowTitle(QStringLiteral("Publish"));

    const PublishSettings stored = readPublishSettings(m_iniPath);
    m_broker = field(this, "txtBroker", stored.broker);
    m_broker->setPlaceholderText(QStringLiteral("mqtt://broker.lab:1883"));
    m_topic = field(this, "txtTopic", stored.topic);
    m_topic->setPlaceholderText(QStringLiteral("lab/meters/bench1"));
    m_user = field(this, "txtUser", stored.user);
    // The stored password is never loaded into the field. The placeholder below tells that one
    // exists, and okClicked takes an empty field as no change.
    m_password = field(this, "txtPassword", "");
    m_password->setEchoMode(QLineEdit::Password);
    if (std::filesystem::exists(m_passwordPath))
        m_password->setPlaceholderText(QStringLiteral("stored; type to replace"));

    auto* hint = new QLabel(
        QStringLiteral("Every recorded sample goes to the broker as one JSON message (QoS 1).\n"
                       "Leave the broker empty to publish nothing."),
        this);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Broker URL:"), m_broker);
    form->addRow(QStringLiteral("&Topic:"), m_topic);
    form->addRow(QStringLiteral("&User:"), m_user);
    form->addRow(QStringLiteral("&Password:"), m_password);

    const OkCancel buttons = makeOkCancel(this);
    m_ok = buttons.ok;
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(buttons.ok);
    row->addWidget(buttons.cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addLayout(form);
    layout->addLayout(row);
    m_broker->setMinimumWidth(320);
    connect(m_ok, &QPushButton::clicked, this, &PublishDialog::okClicked);
}

void PublishDialog::setMessageHandler(MessageHandler handler) {
    m_message = std::move(handler);
}

void PublishDialog::okClicked() {
    const PublishSettings settings{m_broker->text().trimmed().toStdString(),
                                   m_topic->text().trimmed().toStdString(),
                                   m_user->text().trimmed().toStdString()};
    std::string error;
    // Only a false result that comes with an error text refuses the input. False with an empty
    // error lets the settings through to be stored.
    if (!publishUrl(settings, error) && !error.empty()) {
        m_message(QStringLiteral("Publish: %1.").arg(QString::fromStdString(error)));
        return;
    }
    // Unlike the other three fields the password is not trimmed, since blanks may belong to it.
    const std::string password = m_password->text().toStdString();
    // Without this check the password just typed would be dropped, because an empty user leads to
    // the removal of the password file below.
    if (!password.empty() && settings.user.empty()) {
        m_message(QStringLiteral("Publish: a password needs a user."));
        return;
    }
    // The settings are written before the password file. If the second step fails the new settings
    // are already stored, and pressing OK again repeats both.
    if (std::string failure = writePublishSettings(m_iniPath, settings); !failure.empty()) {
        m_message(QStringLiteral("Cannot write %1: %2")
                      .arg(QString::fromStdString(m_iniPath), QString::fromStdString(failure)));
        return;
    }
    std::string failure;
    // With a user and an empty password field neither branch runs, so failure stays empty and the
    // stored password is kept.
    if (settings.user.empty())
        failure = removePasswordFile(m_passwordPath);
    else if (!password.empty())
        failure = writePasswordFile(m_passwordPath, password);
    if (!failure.empty()) {
        m_message(
            QStringLiteral("Cannot write %1: %2")
                .arg(QString::fromStdString(m_passwordPath), QString::fromStdString(failure)));
        return;
    }
    accept();
}

} // namespace zrm
