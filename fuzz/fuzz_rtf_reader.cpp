// libFuzzer target for the RTF reader of the news an update leaves: arbitrary
// bytes, as they may come from the network.
//
// Bytes that are not RTF are refused with a message and leave the document
// empty; RTF is read within the limits on text and paragraphs, into text
// with no control characters and no broken surrogate pairs, the same way
// every time.

#include "formats/RtfReader.h"

#include <QByteArray>
#include <QTextCursor>
#include <QTextDocument>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz_rtf_reader: %s\n", what);
        std::abort();
    }
}

bool wellFormed(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate()) {
            if (i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate())
                return false;
            ++i;
            continue;
        }
        if (c.isLowSurrogate())
            return false;
        if (c.unicode() < 0x20 && c != QLatin1Char('\t'))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QTextDocument document;
    QTextCursor cursor(&document);
    RtfReader reader;
    if (!reader.read(bytes, cursor)) {
        check(!RtfReader::looksLikeRtf(bytes), "RTF refused");
        check(!reader.errorString().isEmpty(), "refused without a message");
        check(document.isEmpty() && document.blockCount() == 1, "a refused input changed the document");
        return 0;
    }
    check(RtfReader::looksLikeRtf(bytes), "bytes that are not RTF read");
    check(reader.errorString().isEmpty(), "a message after success");

    // Block separators aside, the raw text holds only the characters read.
    QString text = document.toRawText();
    text.remove(QChar::ParagraphSeparator).remove(QChar::LineSeparator);
    check(wellFormed(text), "a control character or a broken surrogate pair in the text");
    check(document.characterCount() <= RtfReader::kMaxOutput + 2, "more text than the limit");
    check(document.blockCount() <= RtfReader::kMaxParagraphs + 1, "more paragraphs than the limit");

    // The same bytes read the same way again.
    QTextDocument again;
    QTextCursor second(&again);
    RtfReader other;
    check(other.read(bytes, second), "the same bytes refused the second time");
    check(again.toRawText() == document.toRawText() && other.truncated() == reader.truncated(),
          "the same bytes read differently");
    return 0;
}
