// The hive text parser (src/platform/registry): any text is read without a crash, in time linear
// in its length; what it reads, written and read again, is the same document; the text written
// is never more than linear in the text read; the strict parse agrees with the salvage.
#include "fuzz_check.h"
#include "platform/registry/hive_document.h"

using vemo::platform::HiveDamage;
using vemo::platform::HiveDocument;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const QString kRoot = QStringLiteral("HKEY_CURRENT_USER");
    const QByteArray text = vemo::fuzz::bytesOf(data, size);

    HiveDamage damage;
    const auto doc = HiveDocument::salvage(text, kRoot, &damage);
    QString error;
    const auto strict = HiveDocument::parse(text, kRoot, &error);
    FUZZ_CHECK(strict.has_value() == (doc.has_value() && damage.lines == 0));
    FUZZ_CHECK(doc.has_value() != damage.refused);
    FUZZ_CHECK((damage.lines > 0 || damage.refused) == !damage.first.isEmpty());
    if (!doc) return 0;

    const QByteArray written = doc->serialize();
    FUZZ_CHECK(written.size() <= 4 * text.size() + 64);
    const auto again = HiveDocument::parse(written, kRoot, &error);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(again->serialize() == written);
    if (strict) FUZZ_CHECK(strict->serialize() == written);
    return 0;
}
