// libFuzzer target for the card reader: arbitrary bytes as a card or
// autosave file (container, "Main.xml", the documents, the page settings)
// and, because encryption keeps mutations away from the entries, the same
// bytes as a "Main.xml" of their own.
//
// Every input must be refused with a typed error or read into a card that
// packs and reads back the same.

#include "formats/CardFile.h"
#include "formats/MainXml.h"

#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

const QString kPassword = QStringLiteral("plowbirdsq");

void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz_card_reader: %s\n", what);
        std::abort();
    }
}

void checkCard(const QByteArray& bytes)
{
    CardError error;
    const std::optional<CardFile> card =
        CardFile::unpack(bytes, kPassword, &error, CardFile::GeneralView::Read);
    if (!card) {
        check(error.isError() && !error.detail().isEmpty() && !error.openMessages().isEmpty(),
              "refused without a typed error and a message");
        return;
    }
    const QByteArray packed = card->pack(kPassword, &error);
    check(!packed.isEmpty(), "a card that was read cannot be written");
    const std::optional<CardFile> back =
        CardFile::unpack(packed, kPassword, &error, CardFile::GeneralView::Read);
    check(back.has_value(), "a written card cannot be read");
    // Reading compacts the title page's rows; what is written again is stable.
    check(MainXml::write(back->titlePage) == MainXml::write(card->titlePage), "title page changed");
    check(back->table == card->table && back->titleTemplate == card->titleTemplate &&
              back->paperSet == card->paperSet && back->generalView == card->generalView,
          "an entry changed");

    const std::optional<rt::Document> view = CardFile::unpackGeneralView(bytes, kPassword, &error);
    check(view.has_value() == card->generalView.has_value(), "the preview disagrees with the card");
}

void checkMainXml(const QByteArray& bytes)
{
    TitlePageData page;
    if (!MainXml::read(bytes, page))
        return;
    const QByteArray written = MainXml::write(page);
    TitlePageData again;
    check(MainXml::read(written, again), "a written Main.xml cannot be read");
    check(MainXml::write(again) == written, "Main.xml changed on a second write");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    checkCard(bytes);
    checkMainXml(bytes);
    return 0;
}
