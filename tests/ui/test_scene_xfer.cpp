// Scene export and import: the block plan of both machines against a fake mixer, the commit
// delay, time-outs, refusals of a second transfer, a scene file written and read back (also
// with zero bytes in it), and corrupt or foreign scene files refused before anything is sent.
#include <QFileDialog>
#include <QTest>

#include <cjson/cJSON.h>

#include <filesystem>

#include "app/base/crc16.h"
#include "platform/linux/posix/scnfile_scramble.h"
#include "platform/linux/scnfile.h"
#include "tests/ui/scene_test_support.h"

using namespace scene_test;

namespace {

class SceneXferTest : public scene_fixture {
protected:
    scene_xfer_t *rec = nullptr;
    void SetUp() override
    {
        // The base fixture is set up first, and only then is the transfer record fetched.
        scene_fixture::SetUp();
        rec = &set_scene_rec()->xfer;
        // The transfer buffers are shared by all the tests here and outlive each one, so values,
        // texts and name are cleared to keep one test's scene from passing for another's.
        scene_xfer_values.fill(0);
        for (auto &t : scene_xfer_texts)
            t.fill(0);
        scene_xfer_name.fill(0);
    }
    // Steps the export (or import) every 10 ms until it finishes; false at the limit.
    bool run(void (*step)(scene_xfer_t *), QPointer<QTimer> &timer, uint32_t limit_ms = 60000)
    {
        for (uint32_t t = 0; t < limit_ms && timer; t += SCENE_XFER_STEP_MS) {
            now += SCENE_XFER_STEP_MS;
            step(rec);
            deliver();
        }
        return !timer;
    }
    // The scenes text goes in unquoted and unchecked, so a test can pass an array, a wrong type or
    // broken JSON.
    static std::string doc_with(const char *code, const char *type, int magic, const std::string &scenes)
    {
        return std::string("{\"code\":\"") + code + "\",\"type\":\"" + type + "\",\"magic\":" + std::to_string(magic) +
               ",\"scenes\":" + scenes + "}";
    }
    // The checksum runs over the two texts joined without a separator, such as "0xE0010x23". It
    // depends on their spelling, not on the numbers they stand for.
    static int id_magic(const std::string &code, const std::string &type)
    {
        const std::string s = code + type;
        return frame_crc16(reinterpret_cast<const uint8_t *>(s.data()), static_cast<int32_t>(s.size()));
    }
    static std::string scene_with(const std::string &data, int magic, const std::string &extra = "")
    {
        return "[{\"num\":5,\"name\":\"N\",\"text\":[\"a\"],\"data\":\"" + data + "\",\"magic\":" + std::to_string(magic) +
               extra + "}]";
    }
    // The checksum covers the hex text as written and not the decoded values, so a changed digit
    // has to come with a newly computed magic.
    static int data_magic(const std::string &d)
    {
        return frame_crc16(reinterpret_cast<const uint8_t *>(d.data()), static_cast<int32_t>(d.size()));
    }
};

TEST_F(SceneXferTest, ExportReadsEveryBlockTextAndName)
{
    rec->scene = 3;
    ASSERT_TRUE(set_scene_export_start(rec));
    EXPECT_TRUE(busy_overlay->isVisible());
    EXPECT_EQ(busy_get_label()->text(), QString("EXPORT FROM SCENE 3..."));
    EXPECT_FALSE(set_scene_export_start(rec)) << "a second transfer is refused";
    // Stop before the save dialog: run until the success state is reached.
    for (int i = 0; i < 2000 && rec->export_state != SCENE_EXPORT_SUCCESS; ++i) {
        // One round is: advance the clock, let the export step send, then deliver the mixer's
        // replies. The replies are thus first seen by the step of the following round.
        now += SCENE_XFER_STEP_MS;
        set_scene_export_step(rec);
        deliver();
    }
    ASSERT_EQ(rec->export_state, SCENE_EXPORT_SUCCESS);
    const auto data = sent_of(MSG_XFER_DATA_READ);
    // 3413 values in blocks of 60 make 56 full blocks, which cover 3360 values, and a last one of
    // 53.
    ASSERT_EQ(data.size(), 57u);
    EXPECT_EQ(data.back()[4], 53) << "the last block holds 53 values";
    // The start index is sent high byte first. Block 56, counted from 0, starts at 56 * 60 = 3360.
    EXPECT_EQ(data.back()[5] << 8 | data.back()[6], 3360);
    // Byte 3 of a read request carries the scene number, here the 3 set before the start.
    for (const auto &f : data)
        EXPECT_EQ(f[3], 3);
    EXPECT_EQ(sent_of(MSG_XFER_TEXT_READ).size(), 60u);
    EXPECT_EQ(sent_of(MSG_XFER_NAME_READ).size(), 1u);
    // The highest index and the last text are checked because they arrive in the final short block
    // and the final text reply.
    EXPECT_EQ(scene_xfer_values[3412], mixer_value(3412));
    EXPECT_STREQ(scene_xfer_texts[59].data(), "T59");

    // The document of what was read, and the same buffers from it again.
    const std::string doc = scene_xfer_doc_build(3);
    // rfind with position 0 can match only at the start, so this is a test for the prefix.
    EXPECT_EQ(doc.rfind("{\"code\":\"0xE001\",\"type\":\"0x23\",\"magic\":44580,\"scenes\":[{\"num\":3,", 0), 0u) << doc.substr(0, 80);
    // A copy is taken before the buffers are cleared, so the comparison after loading shows that
    // the values came out of the document.
    const auto values = scene_xfer_values;
    scene_xfer_values.fill(0);
    scene_xfer_name.fill(0);
    ASSERT_EQ(scene_xfer_doc_load(doc.c_str()), SCENE_DOC_OK);
    EXPECT_EQ(scene_xfer_values, values);
    // The name contains quotation marks, so it survives only if building escapes them and loading
    // turns them back.
    EXPECT_STREQ(scene_xfer_name.data(), "Stage \"A\"");
    EXPECT_STREQ(scene_xfer_texts[7].data(), "T7");
}

TEST_F(SceneXferTest, ExportWritesTheFileAndShowsSuccessOnlyOnceWritten)
{
    // mkdtemp replaces the X characters in place, so the template has to be a writable array.
    char tmpl[] = "/tmp/vellanto-scene-XXXXXX";
    const std::filesystem::path dir = mkdtemp(tmpl);
    rec->scene = 2;
    ASSERT_TRUE(set_scene_export_start(rec));
    for (int i = 0; i < 2000 && rec->export_state != SCENE_EXPORT_SUCCESS; ++i) {
        now += SCENE_XFER_STEP_MS;
        set_scene_export_step(rec);
        deliver();
    }
    // The first step in the success state starts the saving: the file part is busy from here on,
    // but nothing has been written and no success may be shown.
    set_scene_export_step(rec);
    EXPECT_NE(toast_text(), "EXPORT SCENE SUCCESS!") << "not before the file is written";
    EXPECT_TRUE(scnfile_busy());
    // The next step ends the transfer and hides the overlay while the dialog is still open. The
    // end of the timer therefore does not mean that the file exists.
    set_scene_export_step(rec);
    EXPECT_FALSE(rec->export_timer);
    EXPECT_FALSE(busy_overlay->isVisible());

    // Dialogs from earlier tests may still be children of the window, so the visible one is
    // picked.
    QFileDialog *d = nullptr;
    for (QFileDialog *c : window_get()->findChildren<QFileDialog *>())
        if (c->isVisible())
            d = c;
    ASSERT_NE(d, nullptr);
    // The directory is set before the name, so that the name is taken relative to the temporary
    // folder.
    d->setDirectory(QString::fromStdString(dir.string()));
    d->selectFile("scene.scn");
    // accept() is protected in QFileDialog and cannot be called directly. Invoking it by name with
    // a direct connection runs it before the next statement.
    QMetaObject::invokeMethod(d, "accept", Qt::DirectConnection);
    // Runs the event loop until the file work is finished, for at most five seconds.
    ASSERT_TRUE(QTest::qWaitFor([] { return !scnfile_busy(); }, 5000));
    std::string text;
    ASSERT_EQ(scnfile_read_file((dir / "scene.scn").c_str(), text), SCNFILE_IO_OK);
    // Clearing first makes sure that the value checked below was read from the file and is not
    // left over from the export.
    scene_xfer_values.fill(0);
    ASSERT_EQ(scene_xfer_doc_load(text.c_str()), SCENE_DOC_OK);
    EXPECT_EQ(scene_xfer_values[100], mixer_value(100));
    std::filesystem::remove_all(dir);
}

TEST_F(SceneXferTest, ExportFailsThreeSecondsAfterTheLastTextReply)
{
    rec->scene = 1;
    ASSERT_TRUE(set_scene_export_start(rec));
    uint32_t last_reply = 0;
    for (int i = 0; i < 2000 && rec->export_state != SCENE_EXPORT_FAILURE; ++i) {
        now += SCENE_XFER_STEP_MS;
        set_scene_export_step(rec);
        // The mixer falls silent in the middle of the texts, once ten of them are through. A reply
        // already queued is still delivered, so the time-out has to count from that last reply and
        // not from the start.
        if (rec->export_state == SCENE_EXPORT_TEXTS && rec->text_index >= 10)
            mixer_answers = false;
        // Looked at after the step and before deliver() empties the queue, so it holds the time of
        // the latest round that had a reply.
        if (!replies.empty())
            last_reply = now;
        deliver();
    }
    ASSERT_EQ(rec->export_state, SCENE_EXPORT_FAILURE);
    // With a time-out of 3000 ms and steps of 10 ms, the failure must come after more than 3000
    // and at most 3020 ms. The two extra steps allow for the reply being handled one round later.
    EXPECT_GT(now - last_reply, SCENE_XFER_TIMEOUT_MS);
    EXPECT_LE(now - last_reply, SCENE_XFER_TIMEOUT_MS + 2 * SCENE_XFER_STEP_MS);
    // The failure state takes two more steps: the first shows the message, the second ends the
    // timer.
    set_scene_export_step(rec);
    EXPECT_EQ(toast_text(), "EXPORT SCENE FAIL!");
    set_scene_export_step(rec);
    EXPECT_FALSE(rec->export_timer);
}

TEST_F(SceneXferTest, ImportWritesTheSceneAndCommitsAfterHalfASecond)
{
    // XOR with a constant gives each index a different value, none of them zero, so a shifted or
    // missing block shows up. Index 60, for example, holds 0x003C ^ 0x5555 = 0x5569.
    for (int32_t i = 0; i < PARAM_COUNT; ++i)
        scene_xfer_values[static_cast<size_t>(i)] = static_cast<uint16_t>(i ^ 0x5555);
    rec->scene = 7;
    set_scene_import_start(rec);
    EXPECT_EQ(busy_get_label()->text(), QString("IMPORT TO SCENE 7..."));
    uint32_t name_acked = 0;
    uint32_t first_commit = 0;
    // The timer is held by a QPointer, which turns null when the timer is deleted. That is how the
    // loop sees the end of the import.
    for (int i = 0; i < 3000 && rec->import_timer; ++i) {
        now += SCENE_XFER_STEP_MS;
        // Remembers how many frames were sent before this step, so that the search below looks
        // only at the new ones.
        const size_t before = sent.size();
        set_scene_import_step(rec);
        // Zero stands for "not seen yet", which works because the clock has been advanced before
        // it is stored. The wait is measured from the first step that leaves the import in the
        // commit state.
        if (!name_acked && rec->import_state == SCENE_IMPORT_COMMIT)
            name_acked = now;
        for (size_t k = before; k < sent.size(); ++k)
            if (sent[k][2] == MSG_XFER_COMMIT && !first_commit)
                first_commit = now;
        deliver();
    }
    EXPECT_FALSE(rec->import_timer);
    const auto data = sent_of(MSG_XFER_DATA_WRITE);
    ASSERT_EQ(data.size(), 57u);
    // The second block starts at index 60, in bytes 5 and 6, and its first value follows in bytes
    // 7 and 8, both high byte first.
    EXPECT_EQ(data[1][5] << 8 | data[1][6], 60);
    EXPECT_EQ(data[1][7] << 8 | data[1][8], 60 ^ 0x5555) << "values come from the buffers";
    EXPECT_EQ(sent_of(MSG_XFER_TEXT_WRITE).size(), 60u);
    EXPECT_EQ(sent_of(MSG_XFER_NAME_WRITE).size(), 1u);
    EXPECT_EQ(sent_of(MSG_XFER_COMMIT).size(), 1u);
    // With 500 ms and steps of 10 ms the first commit must come more than 490 and at most 510 ms
    // after the name was acknowledged, one step of tolerance either way.
    EXPECT_GT(first_commit - name_acked, SCENE_XFER_COMMIT_RESEND_MS - SCENE_XFER_STEP_MS);
    EXPECT_LE(first_commit - name_acked, SCENE_XFER_COMMIT_RESEND_MS + SCENE_XFER_STEP_MS);
    EXPECT_EQ(toast_text(), "IMPORT SCENE SUCCESS!");
}

TEST_F(SceneXferTest, ImportRefusesBadFilesAndSendsNothing)
{
    const std::string code = "0xE001";
    const std::string type = "0x23";
    const int m = id_magic(code, type);
    const std::string good_data = "00010002";
    // Each text is aimed at one check. The foreign code and type carry a matching magic of their
    // own, so it is the device check that refuses them and not the checksum. Text that does not
    // parse reports a wrong file, a foreign device its own message, and bad checksums or scene
    // contents a failed import. In the last case the stray x makes the JSON invalid, and that is
    // reported before any checksum.
    struct {
        std::string text;
        const char *toast;
    } cases[] = {
        {"not json", "WRONG SCENE FILE!"},
        {"{\"code\":\"0xE001\",\"type\":\"0x23\",\"magic\":1}", "IMPORT FAIL!"},
        {doc_with("0xE002", "0x23", id_magic("0xE002", "0x23"), scene_with(good_data, data_magic(good_data))),
         "WRONG DEVICE CODE!"},
        {doc_with("0xE001", "0x24", id_magic("0xE001", "0x24"), scene_with(good_data, data_magic(good_data))),
         "WRONG DEVICE CODE!"},
        {doc_with("0xE001", "0x23", m + 1, scene_with(good_data, data_magic(good_data))), "IMPORT FAIL!"},
        {doc_with("0x0000E001", "0x0000023", id_magic("0x0000E001", "0x0000023"),
                  scene_with(good_data, data_magic(good_data))),
         "IMPORT FAIL!"},
        {doc_with("0xE001", "0x23", m, "[]"), "IMPORT FAIL!"},
        {doc_with("0xE001", "0x23", m, "{}"), "IMPORT FAIL!"},
        {doc_with("0xE001", "0x23", m, "[{\"name\":\"x\",\"text\":[],\"data\":\"\"}]"), "IMPORT FAIL!"},
        {doc_with("0xE001", "0x23", m, "[{\"name\":\"x\",\"text\":[],\"data\":5,\"magic\":0}]"), "IMPORT FAIL!"},
        {doc_with("0xE001", "0x23", m, scene_with(good_data, data_magic(good_data) ^ 1)), "IMPORT FAIL!"},
        {doc_with("0xE001", "0x23", m, scene_with(good_data, 0) + "x"), "WRONG SCENE FILE!"},
    };
    for (const auto &c : cases) {
        toast_hide();
        sent.clear();
        // The good data would set parameter 1 to 2, so a 77 that survives shows that nothing was
        // stored before the refusal.
        scene_xfer_values[1] = 77;
        // Puts the text where the poll picks up a file that has been read, so these cases need no
        // dialog.
        scnfile_set_import_text(c.text.c_str(), 1);
        set_scene_import_poll(rec);
        EXPECT_EQ(toast_text(), c.toast) << c.text;
        EXPECT_FALSE(rec->import_timer) << c.text;
        EXPECT_EQ(scene_xfer_values[1], 77) << "a refused file changes nothing: " << c.text;
        EXPECT_TRUE(sent.empty()) << c.text;
    }
}

TEST_F(SceneXferTest, ImportedFileEndsAtItsFirstZeroByte)
{
    // A scene file is read up to its first zero byte: a document followed by zero padding
    // imports, one that a zero byte cuts into broken JSON is refused as a wrong file.
    char tmpl[] = "/tmp/vellanto-scene-XXXXXX";
    const std::filesystem::path dir = mkdtemp(tmpl);
    // Two records of four hex digits for the index and four for the value: parameter 1 is 2, and
    // parameter 0x0D54 = 3412, the last one, is 7.
    const std::string data = "00010002" "0D540007";
    const std::string doc =
        doc_with("0xE001", "0x23", id_magic("0xE001", "0x23"), scene_with(data, data_magic(data)));
    // The padding is built with an explicit count, because a literal would end at its first zero.
    // The second file is cut after 40 characters, still in the header before the scenes, so what
    // remains is incomplete JSON.
    struct {
        std::string file;
        bool imports;
        const char *toast;
    } cases[] = {
        {doc + std::string(64, '\0'), true, "IMPORT TO SCENE 6..."},
        {doc.substr(0, 40) + '\0' + doc.substr(40), false, "WRONG SCENE FILE!"},
    };
    for (const auto &c : cases) {
        toast_hide();
        sent.clear();
        // 77 appears nowhere in the file's records, so it tells untouched values from loaded ones
        // in both outcomes.
        scene_xfer_values.fill(77);
        rec->scene = 6;
        const std::filesystem::path p = dir / "scene.scn";
        // The size is passed along with the data because the content holds zero bytes and its
        // length cannot be found by searching for one.
        ASSERT_EQ(scnfile_write_file(p.c_str(), c.file.data(), c.file.size()), SCNFILE_IO_OK);
        ASSERT_TRUE(scnfile_import_start());
        QFileDialog *d = nullptr;
        for (QFileDialog *f : window_get()->findChildren<QFileDialog *>())
            if (f->isVisible())
                d = f;
        ASSERT_NE(d, nullptr);
        d->setDirectory(QString::fromStdString(dir.string()));
        d->selectFile("scene.scn");
        QMetaObject::invokeMethod(d, "accept", Qt::DirectConnection);
        ASSERT_TRUE(QTest::qWaitFor([] { return !scnfile_busy(); }, 5000));
        set_scene_import_poll(rec);  // the page's own poll may have taken the text already

        // Whether an import timer exists tells whether the transfer has begun; only the start is
        // checked here, and no frame is stepped through.
        EXPECT_EQ(bool(rec->import_timer), c.imports) << c.toast;
        if (c.imports) {
            EXPECT_EQ(busy_get_label()->text().toStdString(), c.toast);
            EXPECT_EQ(scene_xfer_values[1], 2);
            EXPECT_EQ(scene_xfer_values[0x0D54], 7);
            EXPECT_EQ(scene_xfer_values[2], 0) << "a parameter without a record is sent as 0";
            // Ends the started import without running it. The QPointer turns null by itself, so
            // the next case begins with no transfer under way.
            delete rec->import_timer;
            busy_overlay->hide();
        } else {
            EXPECT_EQ(toast_text(), c.toast);
            EXPECT_EQ(scene_xfer_values[1], 77) << "a refused file changes nothing";
            EXPECT_TRUE(sent.empty());
        }
    }
    std::filesystem::remove_all(dir);
}

TEST_F(SceneXferTest, ImportReadsRecordsLeniently)
{
    std::string data;
    // Eight hex digits and the terminator.
    char rec8[9];
    for (int32_t i = 0; i < PARAM_COUNT; ++i) {
        std::snprintf(rec8, sizeof rec8, "%04X%04X", static_cast<unsigned>(i), static_cast<unsigned>(i + 1));
        data += rec8;
    }
    // Takes one digit off the record for 3412, leaving it with seven. The magic is computed
    // afterwards, so the checksum fits the shortened text and the short record itself is what is
    // tested.
    data.pop_back();
    // Ten texts more than the 60 a scene holds; the surplus must be dropped without writing past
    // the buffers.
    std::string texts = "[";
    for (int i = 0; i < 70; ++i)
        texts += std::string(i ? "," : "") + "\"t" + std::to_string(i) + "\"";
    texts += "]";
    const std::string name40(40, 'n');
    // Thirty letters and a two-byte character make 32 bytes. Cutting at 31 would split that
    // character, so it has to go entirely and 30 letters remain.
    const std::string name_utf8 = std::string(30, 'a') + "\xC3\xA9";
    // A second scene follows the first. Its different name and empty data must leave no trace,
    // since only the first is loaded.
    const std::string scene = "[{\"num\":9,\"name\":\"" + name40 + "\",\"text\":" + texts + ",\"data\":\"" + data +
                              "\",\"magic\":" + std::to_string(data_magic(data)) +
                              "},{\"num\":1,\"name\":\"second\",\"text\":[],\"data\":\"\",\"magic\":0}]";
    const std::string doc = doc_with("0xE001", "0x23", id_magic("0xE001", "0x23"), scene);
    ASSERT_EQ(scene_xfer_doc_load(doc.c_str()), SCENE_DOC_OK);
    EXPECT_EQ(scene_xfer_values[3411], 3412);
    EXPECT_EQ(scene_xfer_values[3412], 0) << "the short last record is ignored";
    EXPECT_EQ(std::string(scene_xfer_name.data()), std::string(31, 'n'));
    EXPECT_STREQ(scene_xfer_texts[59].data(), "t59");

    // Index 1 occurs twice, first with 0xFFFF and at the end with 3, so the order in the text
    // decides which value stays.
    const std::string odd = "0001FFFF" "ZZZZ0001" "0D000005" "00010003";
    const std::string doc2 = doc_with("0xE001", "0x23", id_magic("0xE001", "0x23"),
                                      "[{\"name\":\"" + name_utf8 + "\",\"text\":[\"x\",5],\"data\":\"" + odd +
                                          "\",\"magic\":" + std::to_string(data_magic(odd)) + "}]");
    ASSERT_EQ(scene_xfer_doc_load(doc2.c_str()), SCENE_DOC_OK);
    EXPECT_EQ(scene_xfer_values[1], 3) << "a later record wins";
    EXPECT_EQ(scene_xfer_values[0], 0) << "a bad record and an index beyond the last are skipped";
    EXPECT_EQ(std::string(scene_xfer_name.data()), std::string(30, 'a')) << "cut at a whole character";
    // The previous document left "t1" and "t2" here. An entry that is not a string and an entry
    // that is absent must both clear the old text.
    EXPECT_STREQ(scene_xfer_texts[1].data(), "");
    EXPECT_STREQ(scene_xfer_texts[2].data(), "");

    // The magic is the checksum of zero characters, so empty data still passes the check.
    // Parameter 1 held 3 from the document before and has to fall back to 0.
    const std::string empty = doc_with("0xE001", "0x23", id_magic("0xE001", "0x23"), scene_with("", data_magic("")));
    ASSERT_EQ(scene_xfer_doc_load(empty.c_str()), SCENE_DOC_OK);
    EXPECT_EQ(scene_xfer_values[1], 0) << "an empty data text gives a scene of zeros";
}

TEST_F(SceneXferTest, ImportWaitsWhileAnExportRuns)
{
    rec->scene = 4;
    ASSERT_TRUE(set_scene_export_start(rec));
    // The text is a valid document, so the running export is the only reason for the import not to
    // start.
    const std::string doc = scene_xfer_doc_build(4);
    scnfile_set_import_text(doc.c_str(), 1);
    set_scene_import_poll(rec);
    EXPECT_FALSE(rec->import_timer) << "the transfers never overlap";
    // Deleting the timer ends the export, as the QPointer turns null. The next poll starts the
    // import without the text being set again, which shows that the refused poll left it waiting.
    delete rec->export_timer;
    set_scene_import_poll(rec);
    EXPECT_TRUE(rec->import_timer);
    // Removes the started import so that no transfer is left running when the test ends.
    delete rec->import_timer;
}

} // namespace
