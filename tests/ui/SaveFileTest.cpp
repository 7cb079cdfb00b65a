// The saves users lose most by: a disk that fills up while one of them is
// written must leave the previous file exactly as it was, with nothing
// beside it, and the failure must be reported; with room they replace it.

#include "calib/DlgCable.h"
#include "calib/RflCal.h"
#include "calib/RflEta.h"
#include "ui/Chld1Pic.h"
#include "ui/DlgMemo.h"
#include "ui/IniFile.h"

#include "support/FileSizeLimit.h"
#include "support/PromptScript.h"
#include "support/SharedDialogs.h"
#include "support/TempHome.h"
#include "support/UiApp.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTextEdit>

#include <functional>
#include <string>

namespace {

// A save as the user starts it, its dialogs answered in `script`; false when
// the writer said it failed, with what it said in `err` where it says it
// there.
using Saver = std::function<bool(const std::string& path, PromptScript& script, std::string& err)>;

struct Writer {
    const char* name;
    const char* file;
    // The answers the save asks for, before any failure message's.
    std::function<void(PromptScript& script, const std::string& path)> answers;
    Saver save;
    // What the user is told on a failure (a message box, or the writer's
    // own error text when `errPrefix`); empty when the caller alone hears
    // of it through the result.
    std::function<std::string(const std::string& path)> told;
    bool errPrefix = false;
};

QStringList FilesIn(const std::string& dir) {
    return QDir(QString::fromStdString(dir)).entryList(QDir::Files | QDir::Hidden);
}

} // namespace

TEST(SaveFile, AFullDiskLeavesTheOldFileWholeAndIsReported) {
    UiApp();
    TempHome home;
    SharedDialogsUp dialogs;
    TMemoForm memo;
    TRflCal cal;
    TRflEta kit(true);
    TCableCatalog catalogue;

    const auto none = [](PromptScript&, const std::string&) {};
    const auto file = [](PromptScript& script, const std::string& path) { script.File(path); };
    const Writer writers[] = {
        {"layout ini", "Selvik.ini", none,
         [](const std::string& path, PromptScript&, std::string&) {
             TIniFile ini(path);
             ini.WriteString("MemoForm", "Visible", "1");
             ini.WriteString("Form1", "Caption", std::string(300, 'x'));
             return ini.UpdateFile();
         },
         nullptr},
        {"recalibration file", "kit.rcl",
         [](PromptScript& script, const std::string& path) {
             script.File(path).Text("after the cable change");
         },
         [&cal](const std::string&, PromptScript&, std::string&) {
             return cal.SaveLoadRecal(0, false);
         },
         [](const std::string& path) { return "File rewrite error: " + path; }},
        {"standards kit", "master.eta", file,
         [&kit](const std::string&, PromptScript&, std::string&) {
             return kit.SaveWithDialog(true);
         },
         [](const std::string&) { return std::string("File rewrite error"); }},
        {"cable catalogue", "cables.xml", none,
         [&catalogue](const std::string& path, PromptScript&, std::string&) {
             return catalogue.Save(path);
         },
         nullptr},
        {"memo", "note.rtf", file,
         [&memo](const std::string&, PromptScript& script, std::string&) {
             memo.Redit1->setPlainText(QString("Resonator at 900 MHz, Q = 123\n").repeated(20));
             memo.Save1->trigger();
             return script.Of(PromptScript::Kind::Message).empty();
         },
         [](const std::string& path) { return "Cannot write file " + path; }},
        {"picture", "graph.bmp", none,
         [](const std::string& path, PromptScript&, std::string& err) {
             QImage img(40, 30, QImage::Format_RGB32);
             img.fill(Qt::darkCyan);
             return SavePicture(path, PicBmp, img, err);
         },
         [](const std::string& path) { return "Cannot write the picture file " + path + ": "; },
         true},
    };

    const std::string old = [] {
        std::string s;
        for (int i = 0; i < 40; ++i)
            s += "a good file saved earlier " + std::to_string(i) + "\r\n";
        return s;
    }();
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.name);
        const std::string dir = home.Path() + "/" + w.name;
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir)));
        const std::string path = home.WriteFile(std::string(w.name) + "/" + w.file, old);
        const QStringList before = FilesIn(dir);

        {
            PromptScript script;
            w.answers(script, path);
            if (w.told && !w.errPrefix)
                script.Button(mrOk);
            std::string err;
            bool saved = true;
            {
                FileSizeLimit full(64);
                ASSERT_TRUE(full.Ok());
                saved = w.save(path, script, err);
            }
            EXPECT_FALSE(saved);
            EXPECT_TRUE(script.AllAnswered());
            const auto boxes = script.Of(PromptScript::Kind::Message);
            if (!w.told) {
                EXPECT_TRUE(boxes.empty());
            } else if (w.errPrefix) {
                EXPECT_EQ(err.rfind(w.told(path), 0), 0u) << err;
            } else {
                // Every row runs even when one of them fails.
                EXPECT_EQ(boxes.size(), 1u);
                if (!boxes.empty()) {
                    EXPECT_EQ(boxes[0].text, w.told(path));
                }
            }
            EXPECT_EQ(ReadWholeFile(path), old);
            EXPECT_EQ(FilesIn(dir), before);
        }

        // With room again the same save replaces it.
        PromptScript script;
        w.answers(script, path);
        std::string err;
        EXPECT_TRUE(w.save(path, script, err)) << err;
        EXPECT_TRUE(script.Of(PromptScript::Kind::Message).empty());
        const std::string now = ReadWholeFile(path);
        EXPECT_GT(now.size(), 64u);
        EXPECT_NE(now, old);
        EXPECT_EQ(FilesIn(dir), before);
    }
}
