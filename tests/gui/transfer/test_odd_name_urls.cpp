// Paths are bytes at every crossing into Qt: open, drag-out and drop carry names with a tab, a
// line break, bytes that are not UTF-8 and CP949 exactly, and the list shows undecodable bytes
// escaped rather than as replacement characters.
#include <gtest/gtest.h>

#include <QDropEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <filesystem>
#include <memory>

#include "app/list_test_rows.h"
#include "app/recording_prompt.h"
#include "gui/list/media_list_view.h"
#include "gui/main/main_window.h"
#include "gui/transfer/file_drag.h"
#include "gui/transfer/local_file_url.h"
#include "support/odd_names.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::OddName;
using testing_support::OddNames;
using testing_support::TempDir;
using testing_support::WriteFile;

// Each odd name is joined under a folder whose own name holds a space, turned into a URL, and must
// read back as the very same bytes.
TEST(OddNameUrls, FileUrlsCarryEveryByte) {
    for (const OddName& odd : OddNames()) {
        SCOPED_TRACE(odd.label);
        const std::string path = "/media/x y/" + odd.name;
        // LocalFileUrl takes the path as raw bytes, so the tab, the line break and any byte that
        // is not UTF-8 reach the URL unchanged.
        const QUrl url = LocalFileUrl(path);
        ASSERT_TRUE(url.isValid()) << url.errorString().toStdString();
        EXPECT_TRUE(url.isLocalFile());
        EXPECT_EQ(LocalFilePath(url), path);
        // Through the text a drop brings (text/uri-list) and back.
        const QUrl again = QUrl::fromEncoded(url.toEncoded(), QUrl::StrictMode);
        EXPECT_EQ(LocalFilePath(again), path);
        // Each name's neighbour is a different byte string that a lossy conversion could turn into
        // the same text, so the two paths must still differ.
        EXPECT_NE(LocalFilePath(url), LocalFilePath(LocalFileUrl("/media/x y/" + odd.neighbour)));
    }
    // A lone 0xFF byte becomes %FF in the encoded URL rather than a replacement character, and the
    // rest of the path stays as it was.
    EXPECT_EQ(LocalFileUrl("/media/bad\xff.flv").toEncoded(), QByteArray("file:///media/bad%FF.flv"));
    // A URL that is not a local file yields an empty path instead of a path built from the URL's
    // host and path parts.
    EXPECT_EQ(LocalFilePath(QUrl("https://example.com/a.avi")), "");
    // A URL that Qt builds itself from a valid UTF-8 path also reads back byte for byte.
    EXPECT_EQ(LocalFilePath(QUrl::fromLocalFile("/media/\xed\x95\x9c.avi")), "/media/\xed\x95\x9c.avi");
}

TEST(OddNameUrls, ADropHandsOnTheExactPaths) {
    TempDir dir;
    list_test::ListFixture fx;
    CMediaListView view(fx.doc);
    view.resize(400, 300);
    view.show();
    QSignalSpy dropped(&view, &CMediaListView::filesDropped);
    QByteArrayList expected;
    QByteArray uriList;
    for (const OddName& odd : OddNames()) {
        WriteFile(dir.file(odd.name), std::string_view("x"));
        expected << QByteArray::fromStdString(dir.file(odd.name));
        // Each URL goes on its own line ending in CR LF, the line form of text/uri-list.
        uriList += LocalFileUrl(dir.file(odd.name)).toEncoded() + "\r\n";
    }
    // As another program offers them: a uri-list of percent-encoded bytes.
    QMimeData data;
    data.setData(QStringLiteral("text/uri-list"), uriList);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &enter);
    // The view must accept the enter event for this data, or the drop below would tell nothing
    // about how the view reads the data.
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &drop);
    ASSERT_EQ(dropped.count(), 1);
    // filesDropped carries the raw paths as a QByteArrayList, in the order of the uri-list, so any
    // lossy conversion would show up as a mismatch here.
    EXPECT_EQ(dropped[0][0].value<QByteArrayList>(), expected);
}

// Builds a main window whose settings and data live in the temporary folder, with a prompt that
// records what it is asked and a URL opener that records URLs instead of opening them.
class OddNameWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        CMainDLG::Options options;
        options.settings = SettingsRoot::IniFile(dir.file("config/tovalux.ini"));
        options.dataFolder = dir.file("data");
        window = std::make_unique<CMainDLG>(std::move(options));
        window->SetPrompt(&prompt);
        window->SetUrlOpener([this](const QUrl& url) {
            opened.push_back(url);
            return true;
        });
        window->show();
        QTest::qWait(20);
        box = window->Store().iAddSect();
        int order = 0;
        for (const OddName& odd : OddNames()) {
            // Both the name and its neighbour exist on disk, so an open or drag that lost bytes
            // would land on a real file, but only the name gets a row.
            for (const std::string& name : {odd.name, odd.neighbour}) WriteFile(dir.file(name), "bytes of " + name);
            window->Store().iStoreRow(
                box, std::make_unique<MediaRow>(list_test::MakeRow({.name = odd.name, .directory = dir.str(), .addedOrder = order++})),
                -1);
        }
        window->ShowBox(box);
    }

    TempDir dir;
    list_test::RecordingPrompt prompt;
    std::unique_ptr<CMainDLG> window;
    std::vector<QUrl> opened;
    int box = -1;
};

TEST_F(OddNameWindowTest, OpenAndDragOutNameTheChosenFiles) {
    CListDocument& doc = window->Document();
    // The list holds one line per odd name, and none for the neighbours.
    ASSERT_EQ(doc.iGetLineCount(), static_cast<int>(OddNames().size()));
    for (int line = 0; line < doc.iGetLineCount(); ++line) {
        const std::string name = doc.pGetLineRow(line)->sFileName;
        SCOPED_TRACE(line);
        opened.clear();
        doc.ClearSelection();
        doc.SetSelected(line, true);
        // The view's selection is set from the document's, so the activation and the drag below
        // act on this one line.
        window->ListView()->SyncSelectionFromDocument();
        // Activating the line opens it through the recording opener, which must receive exactly
        // one URL.
        emit window->ListView()->lineActivated(line);
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(LocalFilePath(opened[0]), dir.file(name));

        std::vector<std::string> dragged;
        // The callback takes the place of the platform drag: it reads the URLs from the mime data
        // it is given and reports a copy.
        RunDragOut(doc, 1, 1, window->ListView(), [&](QWidget*, QMimeData* data, Qt::DropAction) {
            for (const QUrl& url : data->urls()) dragged.push_back(LocalFilePath(url));
            return Qt::CopyAction;
        });
        // Only the selected file is dragged, and its neighbour is not.
        EXPECT_EQ(dragged, std::vector<std::string>{dir.file(name)});
    }
}

TEST_F(OddNameWindowTest, TheListShowsUndecodableBytesEscaped) {
    const QAbstractItemModel* model = window->ListView()->model();
    QStringList shown;
    // Gathers the display text of the Name column for every row of the view's model.
    for (int line = 0; line < model->rowCount(); ++line) shown << model->index(line, listcol::kName).data().toString();
    // Bytes that cannot be decoded are shown as \x followed by two uppercase hex digits, and the
    // tab and the line break are escaped the same way, so each name fits on one line.
    EXPECT_TRUE(shown.contains(QStringLiteral("bad\\xFF\\xFE.flv"))) << shown.join(u'|').toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("\\xC7\u0471\\xDB.avi"))) << shown.join(u'|').toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("tab\\x09name.mkv"))) << shown.join(u'|').toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("line\\x0Abreak.mkv"))) << shown.join(u'|').toStdString();
    for (const QString& text : shown) EXPECT_FALSE(text.contains(QChar(0xFFFD))) << text.toStdString();
}

TEST_F(OddNameWindowTest, RenamingAnEscapedNameKeepsItsBytes) {
    CListDocument& doc = window->Document();
    int line = -1;
    for (int i = 0; i < doc.iGetLineCount(); ++i)
        if (std::string(doc.pGetLineRow(i)->sFileName) == "bad\xff\xfe.flv") line = i;
    ASSERT_GE(line, 0);
    // The person edits the shown name "bad\xFF\xFE.flv" into "old\xFF\xFE.flv".
    emit window->ListView()->renameRequested(line, QStringLiteral("old\\xFF\\xFE.flv"));
    // An empty prompt record means the rename went through without an error or a question.
    EXPECT_TRUE(prompt.shown.empty());
    EXPECT_TRUE(fs::exists(dir.file("old\xff\xfe.flv")));
    EXPECT_FALSE(fs::exists(dir.file("bad\xff\xfe.flv")));
    EXPECT_TRUE(fs::exists(dir.file("bad\xef\xbf\xbd\xef\xbf\xbd.flv"))) << "the neighbour stays";
    EXPECT_STREQ(doc.pGetLineRow(line)->sFileName, "old\xff\xfe.flv");
}

}  // namespace
