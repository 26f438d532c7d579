// Scene-file dialogs: they open without blocking, only one transfer runs at a time, the export
// writes the scrambled text and says so only once it is written, a failed write is reported,
// the import's worker hands the text over through the scene-import slot, bad files are
// refused with a message, a cancelled dialog changes nothing, and the slot hands a text over
// once.
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>

#include "app/pages/system/scene_xfer.h"
#include "app/ui/overlay.h"
#include "platform/linux/posix/scnfile_scramble.h"
#include "platform/linux/scnfile.h"
#include "platform/linux/window.h"

namespace fs = std::filesystem;

namespace {

const char *const OUTCOME_TEXTS[] = {"EXPORT SCENE SUCCESS!", "EXPORT SCENE FAIL!", "IMPORT SCENE FAIL!",
                                     "WRONG SCENE FILE!"};

QFileDialog *shown_dialog()
{
    for (QFileDialog *d : window_get()->findChildren<QFileDialog *>())
        if (d->isVisible())
            return d;
    return nullptr;
}

// The text of the toast on show, or "" when none of the transfer's messages shows.
std::string toast_text()
{
    for (QLabel *l : window_get()->findChildren<QLabel *>())
        for (const char *t : OUTCOME_TEXTS)
            if (l->isVisible() && l->text() == QString::fromUtf8(t))
                return t;
    return "";
}

std::string read_back(const fs::path &p)
{
    std::string text;
    EXPECT_EQ(scnfile_read_file(p.c_str(), text), SCNFILE_IO_OK) << p;
    return text;
}

// Chooses name in folder and confirms the dialog, as the user does.
void choose(QFileDialog *d, const fs::path &folder, const std::string &name)
{
    d->setDirectory(QString::fromStdString(folder.string()));
    d->selectFile(QString::fromStdString(name));
    QMetaObject::invokeMethod(d, "accept", Qt::DirectConnection);
}

bool finish()
{
    return QTest::qWaitFor([] { return !scnfile_busy(); }, 5000);
}

class ScnFileDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/vellanto-scndlg-XXXXXX";
        dir = mkdtemp(tmpl);
        scnfile_set_outcome_handler(scene_xfer_file_outcome);  // as the program installs it
        toast_hide();
        scnfile_take_import_text();
    }
    void TearDown() override
    {
        if (QFileDialog *d = shown_dialog())
            d->reject();
        finish();
        toast_hide();
        scnfile_take_import_text();
        fs::remove_all(dir);
        scnfile_set_outcome_handler(nullptr);
        QApplication::setActiveWindow(window_get());  // the program's window is active again
    }
    fs::path dir;
};

} // namespace

TEST_F(ScnFileDialogs, ExportWritesTheFileAndThenSaysSo)
{
    std::string text = "{\"code\":\"0xE001\",\"type\":\"0x23\",\"scenes\":[{\"name\":\"\xe5\x9c\xba\"}]}";
    const std::string original = text;
    ASSERT_TRUE(scnfile_export_start(text.c_str()));
    text.assign(text.size(), 'x');  // the caller may reuse its text at once

    QFileDialog *d = shown_dialog();
    ASSERT_NE(d, nullptr) << "the dialog is open while the main thread goes on";
    EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(d->nameFilters(), QStringList({"SCN Files (*.scn)", "All Files (*.*)"}));
    EXPECT_EQ(d->selectedNameFilter(), "SCN Files (*.scn)");
    EXPECT_EQ(d->defaultSuffix(), "scn");
    EXPECT_FALSE(d->testOption(QFileDialog::DontConfirmOverwrite)) << "replacing a file is confirmed";

    EXPECT_TRUE(scnfile_busy());
    EXPECT_FALSE(scnfile_export_start("{}")) << "a second transfer is refused while a dialog is open";
    EXPECT_FALSE(scnfile_import_start());

    choose(d, dir, "scene");  // the default suffix is added
    EXPECT_EQ(toast_text(), "") << "nothing is said before the file is written";
    EXPECT_FALSE(scnfile_import_start()) << "refused while the worker writes";
    ASSERT_TRUE(finish());
    EXPECT_EQ(read_back(dir / "scene.scn"), original);
    EXPECT_EQ(toast_text(), "EXPORT SCENE SUCCESS!");
    EXPECT_EQ(shown_dialog(), nullptr);
}

// While a dialog is shown the screen beneath takes no tap, as under a modal dialog; the dialog
// itself is not modal to the program's window, which would then never hear that it is closed.
TEST_F(ScnFileDialogs, TheScreenTakesNoTapWhileADialogIsShown)
{
    const std::unique_ptr<QPushButton> probe = std::make_unique<QPushButton>(window_screen());
    probe->setGeometry(100, 100, 200, 100);
    probe->show();
    probe->raise();
    int taps = 0;
    QObject::connect(probe.get(), &QPushButton::clicked, [&taps] { ++taps; });
    const QPoint at = probe->mapTo(window_get(), probe->rect().center());

    ASSERT_TRUE(scnfile_import_start());
    QFileDialog *d = shown_dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowModality(), Qt::NonModal);
    QTest::mouseClick(window_get()->windowHandle(), Qt::LeftButton, {}, at);
    EXPECT_EQ(taps, 0) << "the screen is covered";

    d->reject();
    ASSERT_TRUE(finish());
    QTest::mouseClick(window_get()->windowHandle(), Qt::LeftButton, {}, at);
    EXPECT_EQ(taps, 1) << "uncovered once the dialog is answered";
}

// The end of the run closes a dialog still shown, as cancelled.
TEST_F(ScnFileDialogs, ShutdownClosesAShownDialog)
{
    ASSERT_TRUE(scnfile_export_start("{}"));
    ASSERT_NE(shown_dialog(), nullptr);
    scnfile_shutdown();
    EXPECT_EQ(shown_dialog(), nullptr);
    EXPECT_FALSE(scnfile_busy());
    EXPECT_TRUE(scnfile_import_start()) << "nothing of the closed dialog is left";
}

TEST_F(ScnFileDialogs, FailedWriteIsReported)
{
    const fs::path gone = dir / "gone";
    fs::create_directory(gone);
    ASSERT_TRUE(scnfile_export_start("{}"));
    QFileDialog *d = shown_dialog();
    ASSERT_NE(d, nullptr);
    d->setDirectory(QString::fromStdString(gone.string()));
    d->selectFile("scene.scn");
    fs::remove(gone);  // the folder disappears while the dialog is open
    QMetaObject::invokeMethod(d, "accept", Qt::DirectConnection);
    ASSERT_TRUE(finish());
    EXPECT_EQ(toast_text(), "EXPORT SCENE FAIL!");
    EXPECT_FALSE(fs::exists(gone));
}

TEST_F(ScnFileDialogs, CancelledDialogsChangeNothing)
{
    scnfile_set_import_text("waiting", 1);
    ASSERT_TRUE(scnfile_export_start("{}"));
    ASSERT_NE(shown_dialog(), nullptr);
    shown_dialog()->reject();
    EXPECT_FALSE(scnfile_busy());

    ASSERT_TRUE(scnfile_import_start());
    ASSERT_NE(shown_dialog(), nullptr);
    shown_dialog()->reject();
    EXPECT_FALSE(scnfile_busy());
    QTest::qWait(3 * SCNFILE_POLL_MS);
    EXPECT_EQ(toast_text(), "");
    EXPECT_TRUE(fs::is_empty(dir));
    const std::unique_ptr<char[]> waiting = scnfile_take_import_text();
    ASSERT_NE(waiting, nullptr) << "a cancelled import leaves a waiting text alone";
    EXPECT_STREQ(waiting.get(), "waiting");
}

TEST_F(ScnFileDialogs, ImportHandsTheTextToTheMainThread)
{
    const std::string scene = "{\"scenes\":[{\"num\":3,\"data\":\"00000001\"}]}";
    std::string binary(300, 'a');
    scnfile_scramble(reinterpret_cast<uint8_t *>(binary.data()), binary.size());
    binary[200] = static_cast<char>(scnfile_scramble_key[200 % SCNFILE_KEY_SIZE]);  // reads back as a zero byte
    const std::string before_zero(200, 'a');

    struct case_t {
        const char *name;
        std::string text;     // written scrambled, unless raw is set
        bool raw;
        const char *handed;   // the text in the slot afterwards, nullptr for none
        const char *message;  // the toast shown
    };
    const case_t cases[] = {
        {"scene.scn", scene, false, scene.c_str(), ""},
        {"scene.txt", scene, false, scene.c_str(), ""},  // chosen through "All Files (*.*)"
        {"empty.scn", "", false, "", ""},                // left to the scene page to reject
        {"binary.scn", binary, true, before_zero.c_str(), ""},  // up to the zero byte, for the scene page to check
        {"pipe.scn", "", true, nullptr, "WRONG SCENE FILE!"},  // not a regular file
    };
    for (const case_t &c : cases) {
        const fs::path p = dir / c.name;
        if (std::string(c.name) == "pipe.scn")
            ASSERT_EQ(mkfifo(p.c_str(), 0600), 0);
        else if (c.raw)
            std::ofstream(p, std::ios::binary) << c.text;
        else
            ASSERT_EQ(scnfile_write_file(p.c_str(), c.text.data(), c.text.size()), SCNFILE_IO_OK);

        ASSERT_TRUE(scnfile_import_start()) << c.name;
        QFileDialog *d = shown_dialog();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_EQ(d->fileMode(), QFileDialog::ExistingFile);
        EXPECT_EQ(d->nameFilters(), QStringList({"SCN Files (*.scn)", "All Files (*.*)"}));
        EXPECT_EQ(d->selectedNameFilter(), "SCN Files (*.scn)");
        EXPECT_FALSE(scnfile_export_start("{}")) << "a second transfer is refused";
        if (std::string(c.name).ends_with(".txt"))
            d->selectNameFilter("All Files (*.*)");
        choose(d, dir, c.name);
        ASSERT_TRUE(finish()) << c.name;

        const std::unique_ptr<char[]> handed = scnfile_take_import_text();
        if (c.handed) {
            ASSERT_NE(handed, nullptr) << c.name;
            EXPECT_STREQ(handed.get(), c.handed) << c.name;
        } else {
            EXPECT_EQ(handed, nullptr) << c.name;
        }
        EXPECT_EQ(toast_text(), c.message) << c.name;
        toast_hide();
    }
}

TEST(ScnFileImportSlot, HandsOverTheLatestTextOnce)
{
    EXPECT_EQ(scnfile_take_import_text(), nullptr);
    scnfile_set_import_text("first", 0);
    scnfile_set_import_text("second", 0);  // the first, never taken, is freed
    std::unique_ptr<char[]> text = scnfile_take_import_text();
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text.get(), "second");
    EXPECT_EQ(scnfile_take_import_text(), nullptr) << "a text is taken at most once";

    scnfile_set_import_text("dropped", 0);
    scnfile_set_import_text(nullptr, 0);
    EXPECT_EQ(scnfile_take_import_text(), nullptr) << "nullptr clears a waiting text";

    std::string big(100000, 'x');
    std::thread worker([&] { scnfile_set_import_text(big.c_str(), 1); });
    worker.join();
    text = scnfile_take_import_text();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::strlen(text.get()), big.size()) << "the worker's copy is complete";
}
