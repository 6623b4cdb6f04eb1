// libFuzzer target for the phrase list reader: arbitrary bytes as a phrase
// list file.
//
// Every input is refused with a message, leaving the list as it was, or read
// into phrases within the limits, each on one line, that write and read back
// the same.

#include "formats/PhraseListFile.h"

#include <QBuffer>
#include <QByteArray>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz_phrase_list: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList untouched = {QStringLiteral("прежняя фраза")};
    QStringList phrases = untouched;
    PhraseListFile file;
    if (!file.read(bytes, phrases)) {
        check(!file.errorString().isEmpty(), "refused without a message");
        check(phrases == untouched, "a refused list changed the phrases");
        return 0;
    }
    check(file.errorString().isEmpty(), "a message after success");
    check(phrases.size() <= PhraseListFile::kMaxPhrases, "too many phrases");
    for (const QString& phrase : phrases) {
        check(phrase.size() <= PhraseListFile::kMaxPhraseLength, "a phrase over the limit");
        check(!phrase.contains(QLatin1Char('\r')) && !phrase.contains(QLatin1Char('\n')),
              "a phrase of two lines");
    }

    // Reading the same bytes from a device gives the same phrases.
    QBuffer device;
    device.setData(bytes);
    check(device.open(QIODevice::ReadOnly), "a buffer cannot be opened");
    QStringList fromDevice;
    check(file.read(&device, fromDevice) && fromDevice == phrases, "reading from a device differs");

    // What was read is written and read back the same.
    QByteArray written;
    QBuffer out(&written);
    check(out.open(QIODevice::WriteOnly), "a buffer cannot be opened");
    if (!file.write(phrases, &out)) {
        // Only a list that grows past the size limit when written canonically.
        check(PhraseListFile::encode(phrases).size() > PhraseListFile::kMaxFileSize,
              "a list read cannot be written");
        return 0;
    }
    check(written == PhraseListFile::encode(phrases), "write and encode differ");
    QStringList back;
    check(file.read(written, back), "a written list cannot be read");
    check(back == phrases, "phrases changed on a round trip");
    return 0;
}
