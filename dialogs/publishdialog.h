#pragma once

#include "views/messagebox.h"

#include <QDialog>

#include <string>

class QLineEdit;
class QPushButton;

namespace zrm {

struct Settings;

// Option › Publish…: the broker, topic and user the window publishes its
// samples to. The keys go to the [Publish] section of ZRM.ini; the password
// goes to its own file beside it, readable by its owner only. An empty broker
// publishes nothing. The password field starts empty: left empty it keeps the
// stored password, and with no user the stored password is removed.
class PublishDialog : public QDialog {
    Q_OBJECT

  public:
    PublishDialog(const Settings& settings, QWidget* parent = nullptr);

    // Where the dialog's messages go; a message box unless replaced (tests).
    void setMessageHandler(MessageHandler handler);

    QLineEdit* txtBroker() const { return m_broker; }
    QLineEdit* txtTopic() const { return m_topic; }
    QLineEdit* txtUser() const { return m_user; }
    QLineEdit* txtPassword() const { return m_password; }
    QPushButton* btnOK() const { return m_ok; }

  private:
    // Checks, stores and closes; a malformed URL or a failed write is
    // reported and the dialog stays open.
    void okClicked();

    std::string m_iniPath;
    std::string m_passwordPath;
    MessageHandler m_message;
    QLineEdit* m_broker = nullptr;
    QLineEdit* m_topic = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QPushButton* m_ok = nullptr;
};

} // namespace zrm
