/*
 * Tests the About box and the vendor dialog behind it through the ZRM.inf file they share in a
 * temporary folder. The vendor dialog writes the company and web texts, the About box shows them,
 * and readBrandingAtStartup serves as a second reader to compare with. Dialogs under test are
 * driven by clicks and sent key events. Where a click or key opens a further modal window,
 * whenModalOpens must be called first, because the call that opens the window returns only once it
 * is closed.
 */
#include "dialogs/aboutdialog.h"
#include "dialogs/companydialog.h"
#include "files/branding.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <unistd.h>

// Failure messages show QStrings as text.
static void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace zrm {
namespace {

namespace fs = std::filesystem;

// Hands the next modal window to inspect and closes it, so that a dialog's
// exec() returns inside a test. Gives up after a few seconds.
void whenModalOpens(std::function<void(QWidget*)> inspect) {
    // Has no parent, so the handler itself must delete it. The timer keeps firing while a dialog's
    // exec() runs its own event loop, which is how the handler gets in.
    auto* timer = new QTimer;
    auto ticks = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, ticks, inspect] {
        QWidget* modal = QApplication::activeModalWidget();
        // Ticks count only while no modal window is up: 500 ticks of 10 ms make about five
        // seconds. After that inspect is never called, and the caller's variables keep their
        // starting values.
        if (!modal && ++*ticks < 500)
            return;
        // Stopped before inspect runs, so that no later tick can call it a second time. Deletion
        // is deferred because this code is running inside the timer's own signal.
        timer->stop();
        timer->deleteLater();
        if (modal) {
            inspect(modal);
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
        }
    });
    timer->start(10);
}

// sendEvent delivers at once and without regard to focus, so the event can live on the stack and
// the target need not be shown.
void pressKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &event);
}

constexpr Qt::KeyboardModifiers kVendorModifiers =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;

class AboutBox : public ::testing::Test {
  protected:
    // The process id and test name keep tests that run side by side apart, and remove_all clears
    // what an earlier process with the same id may have left. ZRM.inf is only named here, so a
    // test starts without it.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = fs::temp_directory_path() /
                ("zrm-about-" + std::to_string(::getpid()) + "-" + info->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        m_file = m_dir / "ZRM.inf";
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // A missing file reads as an empty vector, the same as an empty file.
    std::vector<char> bytes() const {
        std::ifstream in(m_file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void setBytes(const std::vector<char>& data) const {
        std::ofstream out(m_file, std::ios::binary | std::ios::trunc);
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
    }

    fs::path m_dir;
    fs::path m_file;
};

// Counts the key combinations that reach the vendor dialog, without opening it.
class CountingAboutDialog : public AboutDialog {
  public:
    using AboutDialog::AboutDialog;
    // Starts at 0 for each dialog, so a test that needs a fresh count builds a new one.
    int opened = 0;

  protected:
    void openVendorDialog() override { ++opened; }
};

TEST_F(AboutBox, ShowsProductVersionAndBrandingTextsAsStored) {
    // An empty string means the write succeeded; otherwise the result is the error text.
    ASSERT_EQ(writeBrandingFile(m_file, "  Acme Labs ", "www.acme.test"), "");
    const QPixmap logo(ZRM_SOURCE_DIR "/assets/logo.gif");
    AboutDialog about(m_dir.string(), logo, nullptr, QStringLiteral("1.2.3"));

    EXPECT_EQ(about.windowTitle(), "About");
    EXPECT_EQ(about.label3()->text(), "ZRM");
    EXPECT_EQ(about.label1()->text(), QString::fromUtf8("Version 1.2.3 \u2014 2026"));
    // Unlike the start-up read, the About box keeps the blanks at both ends.
    EXPECT_EQ(about.lblCompany()->text(), "  Acme Labs ");
    EXPECT_EQ(about.lblWeb()->text(), "www.acme.test");
    EXPECT_EQ(about.command1()->text(), "&OK");

    ASSERT_FALSE(logo.isNull()) << "logo.gif must be a picture Qt can read";
    EXPECT_EQ(logo.size(), QSize(166, 62));
    // Same size as the source picture, so the box shows the logo unscaled.
    EXPECT_EQ(about.picLogo()->pixmap().size(), QSize(166, 62));
}

TEST_F(AboutBox, ShowsTextsUpToTheFirstNulAndIgnoresTheMagic) {
    // The explicit length 5 carries the NUL and "cd" into the field; a plain literal would end at
    // "Ab" and leave nothing to cut off.
    const BrandingField company =
        encodeBrandingField(std::string_view("Ab\0cd", 5), kCompanyFieldAmount);
    // The literal is split because a hex escape takes every hex digit that follows: joined, the
    // "be" of "ber" would become part of \xBC.
    const BrandingField web = encodeBrandingField("\xC3\xBC"
                                                  "ber.test",
                                                  kWebFieldAmount);
    // Four wrong bytes where the magic belongs, followed by two well-formed fields. The start-up
    // read rejects such a file as Invalid, while the About box still shows its texts.
    std::vector<char> data = {'N', 'O', 'P', 'E'};
    data.insert(data.end(), company.begin(), company.end());
    data.insert(data.end(), web.begin(), web.end());
    setBytes(data);
    ASSERT_EQ(readBrandingAtStartup(m_file).status, BrandingStatus::Invalid);

    AboutDialog about(m_dir.string(), QPixmap(), nullptr);
    EXPECT_EQ(about.lblCompany()->text(), "Ab");
    EXPECT_EQ(about.lblWeb()->text(), QString::fromUtf8("\u00FCber.test"));
}

TEST_F(AboutBox, LeavesTheLabelsEmptyWithoutTheFile) {
    AboutDialog about(m_dir.string(), QPixmap(), nullptr);
    EXPECT_EQ(about.lblCompany()->text(), "");
    EXPECT_EQ(about.lblWeb()->text(), "");
}

// All three modifiers are required together. A keypad flag on top does no harm, but a missing
// modifier or another key does.
TEST_F(AboutBox, OnlyShiftCtrlAltF10OnOkOpensTheVendorDialog) {
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        int opened;
    };
    const Case cases[] = {
        {Qt::Key_F10, kVendorModifiers, 1},
        {Qt::Key_F10, kVendorModifiers | Qt::KeypadModifier, 1},
        {Qt::Key_F10, Qt::ShiftModifier | Qt::ControlModifier, 0},
        {Qt::Key_F10, Qt::ControlModifier | Qt::AltModifier, 0},
        {Qt::Key_F10, Qt::NoModifier, 0},
        {Qt::Key_F9, kVendorModifiers, 0},
    };
    for (const Case& c : cases) {
        CountingAboutDialog about(m_dir.string(), QPixmap(), nullptr);
        pressKey(about.command1(), c.key, c.modifiers);
        EXPECT_EQ(about.opened, c.opened) << "key " << c.key << " modifiers " << c.modifiers;
    }

    // The combination means nothing to the other controls of the box.
    CountingAboutDialog about(m_dir.string(), QPixmap(), nullptr);
    // A label does not handle keys, so Qt passes the event on to its parent. The count of 0
    // therefore also shows that the dialog itself does not react.
    pressKey(about.lblCompany(), Qt::Key_F10, kVendorModifiers);
    EXPECT_EQ(about.opened, 0);
}

TEST_F(AboutBox, TheKeyOpensTheVendorDialogModally) {
    AboutDialog about(m_dir.string(), QPixmap(), nullptr);
    QString seen;
    // seen stays empty unless the modal window really is a CompanyDialog, so another window or
    // none fails the title check below.
    whenModalOpens([&seen](QWidget* modal) {
        if (qobject_cast<CompanyDialog*>(modal))
            seen = modal->windowTitle();
    });
    pressKey(about.command1(), Qt::Key_F10, kVendorModifiers);
    EXPECT_EQ(seen, "Input company name");
    EXPECT_FALSE(fs::exists(m_file)) << "closing the vendor dialog writes nothing";
}

TEST_F(AboutBox, VendorDialogOkWritesWhatStartUpReadsBack) {
    // With no ZRM.inf in the folder the fields start with these two texts.
    CompanyDialog dialog(m_dir.string(), nullptr);
    EXPECT_EQ(dialog.windowTitle(), "Input company name");
    EXPECT_EQ(dialog.text1()->text(), "ZRM Bench Tools");
    EXPECT_EQ(dialog.text2()->text(), "https://zrm.example.org");
    EXPECT_EQ(dialog.btnOK()->text(), "&OK");
    EXPECT_EQ(dialog.btnCancel()->text(), "&Cancel");

    // The two leading blanks tell the readers apart: the start-up read drops them, the About box
    // below keeps them. The umlauts must come back as UTF-8 and the ampersand unchanged. An empty
    // web address is valid, and the status is still Ok.
    dialog.text1()->setText(QString::fromUtf8("  M\u00FCller & S\u00F6hne"));
    dialog.text2()->setText(QString());
    // Without this the dialog would be invisible from the start and the isVisible check after the
    // click would prove nothing.
    dialog.show();
    dialog.btnOK()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());

    const BrandingReadResult read = readBrandingAtStartup(m_file);
    ASSERT_EQ(read.status, BrandingStatus::Ok);
    EXPECT_EQ(read.texts.CompanyName, "M\xC3\xBCller & S\xC3\xB6hne");
    EXPECT_EQ(read.texts.WebAddress, "");

    AboutDialog about(m_dir.string(), QPixmap(), nullptr);
    EXPECT_EQ(about.lblCompany()->text(), QString::fromUtf8("  M\u00FCller & S\u00F6hne"));
}

TEST_F(AboutBox, VendorDialogCancelLeavesTheFileAsItWas) {
    ASSERT_EQ(writeBrandingFile(m_file, "Before", "before.test"), "");
    // Compared byte for byte, so even rewriting the same texts in another form would fail the
    // test.
    const auto before = bytes();

    CompanyDialog dialog(m_dir.string(), nullptr);
    dialog.text1()->setText("After");
    dialog.show();
    dialog.btnCancel()->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(bytes(), before);
}

TEST_F(AboutBox, AFailedWriteIsReportedAndKeepsTheVendorDialogOpen) {
    // A regular file where the program folder should be: ZRM.inf cannot be
    // created below it.
    const fs::path notAFolder = m_dir / "plain-file";
    std::ofstream(notAFolder) << "x";

    CompanyDialog dialog(notAFolder.string(), nullptr);
    dialog.text1()->setText("Kept");
    dialog.show();
    QString title, text;
    // Starts as something other than NoIcon, so the check below passes only if the value was taken
    // from the message box.
    QMessageBox::Icon icon = QMessageBox::Information;
    // The message box opens inside click() and blocks there until this handler has copied its
    // texts and rejected it. Only the box is closed; the vendor dialog must stay open with the
    // typed text.
    whenModalOpens([&](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
        }
    });
    dialog.btnOK()->click();

    EXPECT_EQ(title, "ZRM");
    EXPECT_EQ(icon, QMessageBox::NoIcon);
    EXPECT_TRUE(text.contains(QString::fromStdString((notAFolder / "ZRM.inf").string())))
        << text.toStdString();
    // The system's own reason for the failure, given along with the full path.
    EXPECT_TRUE(text.contains("Not a directory")) << text.toStdString();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.text1()->text(), "Kept");
}

} // namespace
} // namespace zrm
