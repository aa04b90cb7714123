// The document as every view sees it: what each way of writing does to the image and
// its history, what it announces, and the editor dialog following writes that come from
// another view.
#include "editor_fixture.h"

#include "controls/palette_strip.h"
#include "editor/palette_strip_view.h"
#include "editor/rom_document.h"

#include <QSignalSpy>

#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

class RomDocumentTest : public EditorTest {
protected:
    // A document of its own, with the pattern file loaded.
    void Open(CRomDocument& doc, int size = 64) {
        m_original = Pattern(size);
        ASSERT_EQ(doc.Load(WriteFile(QStringLiteral("doc.bin"), m_original)),
                  CRomDocument::LoadResult::Loaded);
    }

    static Bytes Image(const CRomDocument& doc) {
        return Bytes(doc.Data(), doc.Data() + doc.Length());
    }
    Bytes Original() const { return Bytes(m_original.begin(), m_original.end()); }

    // Each announcement as (offset, length).
    static std::vector<std::pair<std::uint32_t, std::uint32_t>> Ranges(const QSignalSpy& spy) {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
        for (const QList<QVariant>& args : spy) {
            ranges.emplace_back(args[0].toUInt(), args[1].toUInt());
        }
        return ranges;
    }

    QByteArray m_original;
};

TEST_F(RomDocumentTest, WritesAreStepsThatAnnounceTheirBytesAndMergeWithinARun) {
    CRomDocument doc;
    Open(doc);
    QSignalSpy changed(&doc, &CRomDocument::BytesChanged);
    QSignalSpy applied(&doc, &CRomDocument::StepApplied);
    QSignalSpy modified(&doc, &CRomDocument::ModifiedChanged);

    const Bytes same(doc.Data() + 4, doc.Data() + 6);
    EXPECT_FALSE(doc.WriteBytes(4, same, QStringLiteral("Nothing")));
    EXPECT_EQ(doc.UndoStack().count(), 0) << "bytes already there are no step";
    EXPECT_TRUE(changed.isEmpty());

    EXPECT_TRUE(doc.WriteWords(4, {0x1234}, QStringLiteral("Edit Color"), 7));
    EXPECT_TRUE(doc.WriteWords(4, {0x2345}, QStringLiteral("Edit Color"), 7));
    EXPECT_EQ(doc.UndoStack().count(), 1) << "one run on one key at one offset";
    EXPECT_TRUE(doc.WriteWords(4, {0x3456}, QStringLiteral("Edit Color"), 8));
    EXPECT_EQ(doc.UndoStack().count(), 2) << "another key";
    doc.EndEditRun();
    EXPECT_TRUE(doc.WriteWords(4, {0x4567}, QStringLiteral("Edit Color"), 8));
    EXPECT_EQ(doc.UndoStack().count(), 3) << "the run ended";
    EXPECT_TRUE(doc.WriteBytes(10, {1, 2, 3}, QStringLiteral("Bytes")));
    EXPECT_EQ(doc.UndoStack().count(), 4);
    EXPECT_EQ(doc.UndoStack().text(3), QStringLiteral("Bytes"));
    EXPECT_EQ(Ranges(changed), (std::vector<std::pair<std::uint32_t, std::uint32_t>>{
                                   {4, 2}, {4, 2}, {4, 2}, {4, 2}, {10, 3}}));
    EXPECT_TRUE(applied.isEmpty()) << "only undo and redo apply steps";
    ASSERT_EQ(modified.size(), 1);
    EXPECT_TRUE(doc.IsModified());

    changed.clear();
    while (doc.CanUndo()) {
        doc.Undo();
    }
    EXPECT_EQ(Image(doc), Original());
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(Ranges(changed), Ranges(applied)) << "each undo announces what it wrote back";
    EXPECT_EQ(applied.size(), 4);

    EXPECT_FALSE(doc.WriteBytes(63, {1, 2}, QStringLiteral("Past the end")));
    EXPECT_EQ(Image(doc), Original());
}

TEST_F(RomDocumentTest, APreviewIsOneStepWhenCommittedAndNothingWhenCancelled) {
    CRomDocument doc;
    Open(doc);
    QSignalSpy changed(&doc, &CRomDocument::BytesChanged);

    doc.BeginPreview();
    EXPECT_TRUE(doc.InPreview());
    doc.PreviewBytes(8, {0xAA, 0xBB});
    doc.PreviewBytes(20, {0xCC, 0xDD});
    doc.PreviewBytes(8, {0xEE, 0xFF}); // the slider moved on
    EXPECT_EQ(doc.UndoStack().count(), 0) << "no step while the sliders move";
    EXPECT_EQ(changed.size(), 3) << "every view follows the preview live";
    const Bytes previewed = Image(doc);
    ASSERT_TRUE(doc.CommitPreview(QStringLiteral("Adjust Colors")));
    EXPECT_FALSE(doc.InPreview());
    ASSERT_EQ(doc.UndoStack().count(), 1);
    EXPECT_EQ(doc.UndoStack().text(0), QStringLiteral("Adjust Colors"));
    doc.Undo();
    EXPECT_EQ(Image(doc), Original());
    doc.Redo();
    EXPECT_EQ(Image(doc), previewed);
    doc.Undo();

    changed.clear();
    doc.BeginPreview();
    doc.PreviewBytes(30, {0x01, 0x02, 0x03, 0x04});
    doc.CancelPreview();
    EXPECT_EQ(Image(doc), Original());
    EXPECT_EQ(doc.UndoStack().count(), 1) << "the cancelled preview left no step";
    EXPECT_EQ(Ranges(changed),
              (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{30, 4}, {30, 4}}))
        << "the restore is announced too";

    doc.BeginPreview();
    EXPECT_FALSE(doc.CommitPreview(QStringLiteral("Nothing"))) << "an unchanged preview";
    EXPECT_EQ(doc.UndoStack().count(), 1);
}

TEST_F(RomDocumentTest, ReplaceAllChangesTheLengthAsOneStep) {
    CRomDocument doc;
    Open(doc);
    QSignalSpy replaced(&doc, &CRomDocument::ImageReplaced);

    const Bytes longer(100, 0x5A);
    ASSERT_TRUE(doc.ReplaceAll(longer, QStringLiteral("Apply Patch")));
    EXPECT_EQ(Image(doc), longer);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(doc.IsLoaded());
    doc.Undo();
    EXPECT_EQ(Image(doc), Original());
    EXPECT_FALSE(doc.IsModified());
    doc.Redo();
    EXPECT_EQ(Image(doc), longer);
    ASSERT_EQ(replaced.size(), 3);
    for (const QList<QVariant>& args : replaced) {
        EXPECT_EQ(args[0].value<CRomDocument::Replacement>(), CRomDocument::Replacement::Replaced);
    }

    EXPECT_FALSE(doc.ReplaceAll(longer, QStringLiteral("Same"))) << "no change, no step";
    EXPECT_FALSE(doc.ReplaceAll({1}, QStringLiteral("Short"))) << "no color word left";
    EXPECT_EQ(doc.UndoStack().count(), 1);
}

// Each step holds one set of bytes, or one image, and exchanges it with the image's: any
// number of undos and redos over byte steps, merged runs and a replacement of another
// length come back to the same images, each announced where it changed.
TEST_F(RomDocumentTest, StepsExchangeTheirBytesWithTheImageBackAndForth) {
    CRomDocument doc;
    Open(doc);
    std::vector<Bytes> states{Image(doc)};
    ASSERT_TRUE(doc.WriteWords(4, {0x1111}, QStringLiteral("Run"), 7));
    ASSERT_TRUE(doc.WriteWords(4, {0x2222}, QStringLiteral("Run"), 7));
    states.push_back(Image(doc));
    Bytes longer = Image(doc);
    longer.resize(100, 0x77);
    ASSERT_TRUE(doc.ReplaceAll(longer, QStringLiteral("Patch")));
    states.push_back(Image(doc));
    ASSERT_TRUE(doc.WriteBytes(90, {9, 9, 9}, QStringLiteral("Bytes")));
    states.push_back(Image(doc));
    // A run that comes back to what it found leaves no step.
    ASSERT_TRUE(doc.WriteWords(20, {0x3333}, QStringLiteral("Back"), 8));
    const Bytes found(states.back().begin() + 20, states.back().begin() + 22);
    ASSERT_TRUE(doc.WriteBytes(20, found, QStringLiteral("Back"), 8));
    EXPECT_EQ(Image(doc), states.back());
    ASSERT_EQ(doc.UndoStack().count(), 3);
    EXPECT_EQ(doc.UndoStack().text(0), QStringLiteral("Run"));
    EXPECT_EQ(doc.UndoStack().text(1), QStringLiteral("Patch"));
    EXPECT_EQ(doc.UndoStack().text(2), QStringLiteral("Bytes"));

    QSignalSpy applied(&doc, &CRomDocument::StepApplied);
    QSignalSpy replaced(&doc, &CRomDocument::ImageReplaced);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        for (std::size_t k = states.size() - 1; k > 0; --k) {
            doc.Undo();
            EXPECT_EQ(Image(doc), states[k - 1]) << "undo to state " << k - 1;
        }
        EXPECT_FALSE(doc.IsModified());
        for (std::size_t k = 1; k < states.size(); ++k) {
            doc.Redo();
            EXPECT_EQ(Image(doc), states[k]) << "redo to state " << k;
        }
    }
    EXPECT_EQ(Ranges(applied).front(), (std::pair<std::uint32_t, std::uint32_t>{90, 3}));
    EXPECT_EQ(Ranges(applied).at(1), (std::pair<std::uint32_t, std::uint32_t>{4, 2}))
        << "the merged run is undone as one";
    EXPECT_EQ(applied.size(), 3 * 4);
    EXPECT_EQ(replaced.size(), 3 * 2);
}

// A patch that changes the length is saved whole: the file becomes the image, longer or
// shorter, and counts as saved only then.
TEST_F(RomDocumentTest, AnImageOfAnotherLengthIsSavedExactly) {
    CRomDocument doc;
    Open(doc);
    const QString path = m_dir.filePath(QStringLiteral("doc.bin"));
    for (const std::size_t size : {std::size_t{100}, std::size_t{10}}) {
        SCOPED_TRACE(size);
        ASSERT_TRUE(doc.ReplaceAll(Bytes(size, static_cast<std::uint8_t>(size)),
                                   QStringLiteral("Apply Patch")));
        ASSERT_TRUE(doc.Save().Ok());
        EXPECT_FALSE(doc.IsModified());
        const QByteArray file = ReadFile(path);
        EXPECT_EQ(Bytes(file.begin(), file.end()), Image(doc));
    }
    // Back at the length the file has now, a save keeps it.
    ASSERT_TRUE(doc.WriteBytes(0, {1, 2}, QStringLiteral("Edit")));
    ASSERT_TRUE(doc.Save().Ok());
    EXPECT_EQ(ReadFile(path).size(), 10);
}

TEST_F(RomDocumentTest, LoadAndReloadReplaceTheImageAndForgetItsHistory) {
    CRomDocument doc;
    QSignalSpy replaced(&doc, &CRomDocument::ImageReplaced);
    Open(doc);
    ASSERT_TRUE(doc.WriteWords(0, {0x7FFF}, QStringLiteral("Edit Color")));
    doc.BeginPreview();
    ASSERT_TRUE(doc.Reload());
    EXPECT_EQ(Image(doc), Original());
    EXPECT_EQ(doc.UndoStack().count(), 0);
    EXPECT_FALSE(doc.InPreview()) << "the preview went with the old image";
    EXPECT_EQ(doc.FileName(), QStringLiteral("doc.bin"));
    EXPECT_EQ(doc.Path(), m_dir.filePath(QStringLiteral("doc.bin")));
    ASSERT_EQ(replaced.size(), 2);
    EXPECT_EQ(replaced[0][0].value<CRomDocument::Replacement>(), CRomDocument::Replacement::Opened);
    EXPECT_EQ(replaced[1][0].value<CRomDocument::Replacement>(),
              CRomDocument::Replacement::Reloaded);

    EXPECT_EQ(doc.Load(WriteFile(QStringLiteral("one.bin"), QByteArray(1, 'x'))),
              CRomDocument::LoadResult::NoColourWord);
    EXPECT_FALSE(doc.HasBytes());
    EXPECT_EQ(doc.Load(m_dir.filePath(QStringLiteral("none.bin"))),
              CRomDocument::LoadResult::OpenFailed);
    EXPECT_EQ(replaced.size(), 2) << "a refused file replaces nothing";
}

TEST_F(RomDocumentTest, WordsFittingAndReadWordsStopAtTheImageEnd) {
    CRomDocument doc;
    Open(doc, 10);
    EXPECT_EQ(doc.WordsFitting(0, 16), 5u);
    EXPECT_EQ(doc.WordsFitting(4, 2), 2u);
    EXPECT_EQ(doc.WordsFitting(8, 16), 1u);
    EXPECT_EQ(doc.WordsFitting(9, 16), 0u) << "the last byte holds no word";
    EXPECT_EQ(doc.WordsFitting(10, 16), 0u);
    EXPECT_EQ(doc.ReadWords(6, 16),
              (std::vector<Bgr555>{static_cast<Bgr555>(WordAt(m_original, 6)),
                                   static_cast<Bgr555>(WordAt(m_original, 8))}));
}

TEST_F(RomDocumentTest, TheEditorShowsWritesFromAnotherViewAndFollowsAReplacement) {
    OpenThroughMenu(WriteFile(QStringLiteral("view.bin"), Pattern(256)));
    CRomDocument& doc = Dlg().Document();
    Address()->SetValue(0x40, 6);
    ExpectShowsWordAt(0x40);

    // Another view previews words beside the address and at it: the editor follows.
    doc.BeginPreview();
    doc.PreviewBytes(0x44, {0x1F, 0x00});
    ExpectShowsWordAt(0x40);
    doc.PreviewBytes(0x40, {0xE0, 0x03});
    ExpectShowsWordAt(0x40);
    doc.CancelPreview();
    ExpectShowsWordAt(0x40);
    EXPECT_EQ(ShownTitle(&Dlg()), QStringLiteral("Tintara - view.bin"));

    // A shorter image: the address is kept in it.
    ASSERT_TRUE(doc.ReplaceAll(Bytes(0x20, 0x11), QStringLiteral("Apply Patch")));
    EXPECT_EQ(Address()->GetValue(), 0x1Eu);
    ExpectShowsWordAt(0x1E);
    EXPECT_EQ(ShownTitle(&Dlg()), QStringLiteral("Tintara - view.bin*"));
    doc.Undo();
    EXPECT_EQ(Dlg().Image().Length(), 256u);
    ExpectShowsWordAt(Address()->GetValue());
}

// A strip in a window of its own costs one call: it then shows what the editor's strip
// shows, whatever moves the address or changes the bytes.
TEST_F(RomDocumentTest, ASecondPaletteStripFollowsTheDocumentAsTheEditorsDoes) {
    OpenThroughMenu(WriteFile(QStringLiteral("strips.bin"), Pattern(256)));
    CRomDocument& doc = Dlg().Document();
    CPaletteStrip second;
    FollowDocument(second, doc);
    const auto expectSame = [&](const char* after) {
        SCOPED_TRACE(after);
        EXPECT_EQ(second.BaseAddress(), Strip()->BaseAddress());
        for (int k = 0; k < CPaletteStrip::kSwatches; ++k) {
            EXPECT_EQ(second.SwatchColor(k), Strip()->SwatchColor(k)) << "swatch " << k;
        }
        ExpectShowsWordAt(Strip()->BaseAddress());
    };
    expectSame("following");
    Retype(Address()->Edit(), QStringLiteral("41"));
    expectSame("a new address");
    Retype(RawColor()->Edit(), QStringLiteral("7C1F"));
    expectSame("an edit at the address");
    ASSERT_TRUE(doc.WriteWords(0x45, {0x03E0, 0x001F}, QStringLiteral("Another view")));
    expectSame("another view's edit beside it");
    doc.Undo();
    doc.Undo();
    expectSame("undo");
    ASSERT_TRUE(doc.ReplaceAll(Bytes(0x30, 0x22), QStringLiteral("Apply Patch")));
    expectSame("a shorter image");
    OpenThroughMenu(WriteFile(QStringLiteral("other.bin"), Pattern(64)));
    expectSame("another file");
}

} // namespace
