// libFuzzer target of the document reader: any input must be either refused
// with a message or read into a document that the writer accepts and that
// reads back equal, byte for byte on a second write.

#include "richtext/formats/DocumentReader.h"
#include "richtext/formats/DocumentWriter.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void failure(const char* what, const QString& detail = {})
{
    std::fprintf(stderr, "fuzz_document_reader: %s %s\n", what, qPrintable(detail));
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    rt::Document doc;
    rt::DocumentReader reader;
    if (!reader.read(bytes, doc)) {
        if (reader.errorString().isEmpty())
            failure("refused without a message");
        return 0;
    }
    rt::DocumentWriter writer;
    const QByteArray written = writer.toByteArray(doc);
    if (written.isEmpty())
        failure("a document that was read cannot be written:", writer.errorString());
    rt::Document back;
    if (!reader.read(written, back))
        failure("a written document cannot be read:", reader.errorString());
    if (!(back == doc))
        failure("the document changed on a round trip");
    if (writer.toByteArray(back) != written)
        failure("a second write gave other bytes");
    return 0;
}
