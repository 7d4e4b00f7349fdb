#include "dialogs/publishdialog.h"
#include "publish/passwordfile.h"
#include "publish/publishsettings.h"
#include "settingsfolder.h"

#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace zrm {
namespace {

class PublishDialogTest : public SettingsFolder {
  protected:
    bool clickOk(PublishDialog& dialog) {
        dialog.setMessageHandler([this](const QString& text) { m_messages.push_back(text); });
        bool accepted = false;
        QObject::connect(&dialog, &QDialog::accepted, [&accepted] { accepted = true; });
        dialog.btnOK()->click();
        return accepted;
    }
    std::string passwordPath() const { return passwordFilePath(m_settings.ProgramFolder); }
};

TEST_F(PublishDialogTest, StoresTheKeysInZrmIniAndThePasswordInAPrivateFile) {
    writeIni("[ZRM]\nCOM=2\n");
    PublishDialog dialog(m_settings);
    dialog.txtBroker()->setText(" mqtts://broker.lab:8884 ");
    dialog.txtTopic()->setText("lab/bench 1");
    dialog.txtUser()->setText("bench");
    dialog.txtPassword()->setText("correct horse");
    ASSERT_TRUE(clickOk(dialog)) << m_messages.front().toStdString();

    EXPECT_EQ(iniText(), "[ZRM]\nCOM=2\n\n[Publish]\nBroker=mqtts://broker.lab:8884\n"
                         "Topic=lab/bench 1\nUser=bench\n");
    EXPECT_EQ(iniText().find("horse"), std::string::npos);
    struct stat info {};
    ASSERT_EQ(::stat(passwordPath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::string error;
    EXPECT_EQ(readPasswordFile(passwordPath(), error).value_or(error), "correct horse");

    // Opened again: the keys as stored, the password not shown; left empty it stays.
    PublishDialog again(m_settings);
    EXPECT_EQ(again.txtBroker()->text(), "mqtts://broker.lab:8884");
    EXPECT_EQ(again.txtUser()->text(), "bench");
    EXPECT_EQ(again.txtPassword()->text(), "");
    ASSERT_TRUE(clickOk(again));
    EXPECT_EQ(readPasswordFile(passwordPath(), error).value_or(error), "correct horse");

    // Without a user the stored password goes.
    PublishDialog anonymous(m_settings);
    anonymous.txtUser()->setText("");
    ASSERT_TRUE(clickOk(anonymous));
    EXPECT_FALSE(std::filesystem::exists(passwordPath()));
    std::string urlError;
    const auto url = publishUrl(readPublishSettings(iniPath()), urlError);
    ASSERT_TRUE(url) << urlError;
    EXPECT_EQ(brokerUrlText(*url), "mqtts://broker.lab:8884/lab/bench%201");
}

TEST_F(PublishDialogTest, MalformedEntriesAreReportedAndNothingIsStored) {
    const struct {
        const char* broker;
        const char* topic;
        const char* user;
        const char* password;
        const char* reason;
    } cases[] = {
        {"http://broker", "t", "", "", "mqtt://"},
        {"broker/lab", "t", "", "", "fields of their own"},
        {"me@broker", "t", "", "", "fields of their own"},
        {"broker", "", "", "", "topic is empty"},
        {"broker", "lab/#", "", "", "wildcards"},
        {"broker:70000", "t", "", "", "1 to 65535"},
        {"broker", "t", "", "secret", "a password needs a user"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        m_messages.clear();
        PublishDialog dialog(m_settings);
        dialog.txtBroker()->setText(c.broker);
        dialog.txtTopic()->setText(c.topic);
        dialog.txtUser()->setText(c.user);
        dialog.txtPassword()->setText(c.password);
        EXPECT_FALSE(clickOk(dialog));
        ASSERT_EQ(m_messages.size(), 1u);
        EXPECT_TRUE(m_messages[0].contains(QString::fromUtf8(c.reason)))
            << m_messages[0].toStdString();
    }
    EXPECT_FALSE(iniExists());
    EXPECT_FALSE(std::filesystem::exists(passwordPath()));

    // An empty broker is valid: it publishes nothing.
    PublishDialog off(m_settings);
    EXPECT_TRUE(clickOk(off));
}

} // namespace
} // namespace zrm
