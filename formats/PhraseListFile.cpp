#include "PhraseListFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <array>

namespace {

// Value of a Base64 character, -1 outside the alphabet.
constexpr std::array<signed char, 256> makeBase64Table()
{
    std::array<signed char, 256> t{};
    for (auto& v : t)
        v = -1;
    for (int i = 0; i < 26; ++i) {
        t[std::size_t('A' + i)] = static_cast<signed char>(i);
        t[std::size_t('a' + i)] = static_cast<signed char>(26 + i);
    }
    for (int i = 0; i < 10; ++i)
        t[std::size_t('0' + i)] = static_cast<signed char>(52 + i);
    t[std::size_t('+')] = 62;
    t[std::size_t('/')] = 63;
    return t;
}
constexpr std::array<signed char, 256> kBase64 = makeBase64Table();

// The file's characters as single bytes. A UTF-16 file (with its byte-order
// mark) is decoded first; its characters beyond ASCII cannot be Base64 and
// are dropped. Anything else is taken byte by byte: a UTF-8 mark or stray
// bytes are outside the alphabet and skipped by the decoder.
QByteArray asciiOf(const QByteArray& bytes)
{
    const bool le = bytes.startsWith("\xFF\xFE");
    const bool be = bytes.startsWith("\xFE\xFF");
    if (!le && !be)
        return bytes;
    QStringDecoder decoder(le ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
    const QString text = decoder.decode(bytes.mid(2));
    QByteArray out;
    out.reserve(text.size());
    for (QChar ch : text) {
        if (ch.unicode() < 0x80)
            out.append(char(ch.unicode()));
    }
    return out;
}

QString oneLine(QString phrase)
{
    phrase.replace(QLatin1Char('\r'), QLatin1Char(' '));
    phrase.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return phrase;
}

} // namespace

QByteArray PhraseListFile::decodeBase64(const QByteArray& text)
{
    QByteArray out;
    out.reserve(text.size() / 4 * 3 + 3);
    quint32 bits = 0;
    int count = 0;
    for (char ch : text) {
        const int v = kBase64[static_cast<unsigned char>(ch)];
        if (v < 0)
            continue;
        bits = (bits << 6) | quint32(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.append(char((bits >> count) & 0xFF));
        }
    }
    // Leftover bits (fewer than a byte) are the padding of the last group.
    return out;
}

QStringList PhraseListFile::splitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = text.at(i);
        if (ch != QLatin1Char('\r') && ch != QLatin1Char('\n'))
            continue;
        lines.append(text.mid(start, i - start));
        if (ch == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

bool PhraseListFile::fail(const QString& message)
{
    m_error = message;
    return false;
}

bool PhraseListFile::read(const QByteArray& bytes, QStringList& phrases)
{
    m_error.clear();
    if (bytes.size() > kMaxFileSize)
        return fail(QStringLiteral("Файл списка фраз слишком велик: больше %1 КБ.").arg(kMaxFileSize / 1024));
    QString text = QString::fromUtf8(decodeBase64(asciiOf(bytes)));
    // Byte-order marks at the start mark the encoding, however many a tool
    // has put there; none of them belongs to the first phrase, which the
    // writer could not give back.
    qsizetype marks = 0;
    while (marks < text.size() && text.at(marks) == QChar(0xFEFF))
        ++marks;
    text.remove(0, marks);
    QStringList lines = splitLines(text);
    if (lines.size() > kMaxPhrases)
        return fail(QStringLiteral("В списке фраз больше %1 строк.").arg(kMaxPhrases));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines.at(i).size() > kMaxPhraseLength)
            return fail(
                QStringLiteral("Фраза %1 списка длиннее %2 символов.").arg(i + 1).arg(kMaxPhraseLength));
    }
    phrases = std::move(lines);
    return true;
}

bool PhraseListFile::read(QIODevice* device, QStringList& phrases)
{
    m_error.clear();
    const QByteArray bytes = device->read(kMaxFileSize + 1);
    if (bytes.size() > kMaxFileSize)
        return read(bytes, phrases); // reports the size
    if (!device->atEnd() && !device->isSequential())
        return fail(QStringLiteral("Не удалось прочитать список фраз: %1").arg(device->errorString()));
    return read(bytes, phrases);
}

bool PhraseListFile::readFile(const QString& path, QStringList& phrases)
{
    m_error.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return fail(QStringLiteral("Не удалось открыть файл списка фраз «%1»: %2")
                        .arg(QFileInfo(path).fileName(), file.errorString()));
    }
    if (file.size() > kMaxFileSize)
        return fail(QStringLiteral("Файл списка фраз «%1» слишком велик: больше %2 КБ.")
                        .arg(QFileInfo(path).fileName())
                        .arg(kMaxFileSize / 1024));
    return read(&file, phrases);
}

QByteArray PhraseListFile::encode(const QStringList& phrases)
{
    QString text;
    for (const QString& phrase : phrases)
        text += oneLine(phrase) + QStringLiteral("\r\n");
    const QByteArray base64 = text.toUtf8().toBase64();
    QByteArray out;
    out.reserve(base64.size() + base64.size() / kLineLength * 2 + 2);
    for (qsizetype at = 0; at < base64.size(); at += kLineLength) {
        out.append(base64.mid(at, kLineLength));
        out.append("\r\n");
    }
    return out;
}

bool PhraseListFile::write(const QStringList& phrases, QIODevice* device)
{
    m_error.clear();
    // Only what can be read back is written.
    if (phrases.size() > kMaxPhrases)
        return fail(
            QStringLiteral("Список фраз не может быть сохранён: в нём больше %1 строк.").arg(kMaxPhrases));
    for (qsizetype i = 0; i < phrases.size(); ++i) {
        if (phrases.at(i).size() > kMaxPhraseLength)
            return fail(QStringLiteral("Список фраз не может быть сохранён: фраза %1 длиннее %2 символов.")
                            .arg(i + 1)
                            .arg(kMaxPhraseLength));
    }
    const QByteArray bytes = encode(phrases);
    if (bytes.size() > kMaxFileSize)
        return fail(
            QStringLiteral("Список фраз не может быть сохранён: он больше %1 КБ.").arg(kMaxFileSize / 1024));
    if (device->write(bytes) != bytes.size())
        return fail(QStringLiteral("Не удалось записать список фраз: %1").arg(device->errorString()));
    return true;
}

bool PhraseListFile::writeFile(const QString& path, const QStringList& phrases)
{
    m_error.clear();
    QSaveFile file(path);
    // The lists are shared by every user of the computer: a folder they may
    // not create files in still lets them rewrite the list in place.
    file.setDirectWriteFallback(true);
    const QString name = QFileInfo(path).fileName();
    if (!file.open(QIODevice::WriteOnly)) {
        return fail(
            QStringLiteral("Не удалось записать файл списка фраз «%1»: %2").arg(name, file.errorString()));
    }
    if (!write(phrases, &file)) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        return fail(
            QStringLiteral("Не удалось записать файл списка фраз «%1»: %2").arg(name, file.errorString()));
    }
    return true;
}
