/*
 * Splits, replaces and downloads text held in f_string, and reads and writes typed registry values
 * through a cursor. The cursor needs its root set before its key is opened, since changing the
 * root closes the key. Reads and writes share readCurrent and writeCurrent, which treat a closed
 * key differently: a read finds nothing, a write throws. Results of replacing, downloading and
 * string reads reach f_string only when keep is true.
 */
#include "core/strings.h"

#include "core/client_state.h"
#include "platform/http/http_get.h"

namespace vemo {

namespace {

// Pieces before a separator are kept only when not empty; the rest after the last separator is
// always kept, so a trailing separator yields a final "" piece.
template <std::size_t N>
std::array<QString, N> splitInto(const QString& text, const QString& separator) {
    std::array<QString, N> pieces;
    std::size_t count = 0;
    qsizetype start = 0;
    // An empty separator would match at start again and again without moving it forward, so the
    // loop would never end; the whole text becomes the first piece instead.
    if (!separator.isEmpty()) {
        for (qsizetype at = text.indexOf(separator, start, Qt::CaseSensitive); at >= 0;
             at = text.indexOf(separator, start, Qt::CaseSensitive)) {
            // With "," as separator, "a,,b," gives "a", "b" and a final "". Once N pieces are
            // filled, everything after them is dropped, the rest included.
            if (at > start && count < N) pieces[count++] = text.mid(start, at - start);
            start = at + separator.size();
        }
    }
    if (count < N) pieces[count] = text.mid(start);
    return pieces;
}

}  // namespace

std::array<QString, 5> split5(const QString& text, const QString& separator) {
    return splitInto<5>(text, separator);
}

std::array<QString, 10> split10(const QString& text, const QString& separator) {
    return splitInto<10>(text, separator);
}

std::array<QString, 5> strings::split5(const QString& separator) const {
    // The qualifier is needed: the member of the same name hides the free function here.
    return vemo::split5(f_string, separator);
}

std::array<QString, 10> strings::split10(const QString& separator) const {
    return vemo::split10(f_string, separator);
}

QString strings::replacetext(const QString& oldText, const QString& newText, bool keep,
                             bool replaceAll, bool ignoreCase) {
    QString result = f_string;
    const Qt::CaseSensitivity cs = ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // An empty oldText leaves the text as it is; Qt would otherwise match it at position 0 and
    // insert newText there.
    if (!oldText.isEmpty()) {
        if (replaceAll) {
            result.replace(oldText, newText, cs);
        } else if (const qsizetype at = result.indexOf(oldText, 0, cs); at >= 0) {
            result.replace(at, oldText.size(), newText);
        }
    }
    if (keep) f_string = result;
    return result;
}

QString strings::httpget(const QString& url, bool keep) {
    const QString result = platform::httpGet(url);
    if (keep) f_string = result;
    return result;
}

strings4::strings4(platform::Registry* registry) : f_reg(registry ? registry : cs().env.registry) {}

void strings4::setroot(quint32 root) {
    f_root = root;
    f_open = false;
}

// Nothing is returned: a key that failed to open shows later, as missing values on reads and an
// exception on writes.
void strings4::openkey(const QString& path, bool create) {
    f_key = path;
    f_open = false;
    QString relative = path;
    // One leading backslash goes, so "\Software\App" is opened as "Software\App".
    if (relative.startsWith(u'\\')) relative.remove(0, 1);
    f_path = f_prekey.isEmpty() ? relative : f_prekey + u'\\' + relative;
    // f_root can hold any number, so other roots are kept from the registry and the key stays
    // closed.
    const bool knownRoot = f_root == static_cast<quint32>(platform::RegRoot::CurrentUser) ||
                           f_root == static_cast<quint32>(platform::RegRoot::LocalMachine);
    if (f_reg && knownRoot)
        f_open = f_reg->openKey(static_cast<platform::RegRoot>(f_root), f_path, create);
}

std::optional<platform::RegValue> strings4::readCurrent(const QString& name) const {
    if (!f_reg || !f_open) return std::nullopt;
    return f_reg->readValue(static_cast<platform::RegRoot>(f_root), f_path, name);
}

void strings4::writeCurrent(const platform::RegValue& value) {
    if (!f_reg || !f_open)
        throw platform::RegistryError("registry key \"" + f_key.toStdString() +
                                      "\" is not open for writing");
    if (!f_reg->writeValue(static_cast<platform::RegRoot>(f_root), f_path, f_name, value))
        throw platform::RegistryError("could not store registry value \"" + f_name.toStdString() +
                                      "\"");
}

QString strings4::readstring(bool keep) {
    QString result;
    // With no value found the result stays "", and keep then stores that over the old text.
    if (const auto value = readCurrent(f_name)) {
        if (value->type != platform::RegValue::Type::String)
            throw platform::RegistryError("registry value \"" + f_name.toStdString() +
                                          "\" is not a string");
        result = value->text;
    }
    if (keep) f_string = result;
    return result;
}

bool strings4::readbool() {
    const auto value = readCurrent(f_name);
    // A missing value reads the same as a stored 0; valueexists tells them apart.
    if (!value) return false;
    if (value->type != platform::RegValue::Type::Dword)
        throw platform::RegistryError("registry value \"" + f_name.toStdString() +
                                      "\" is not a DWORD");
    return value->dword != 0;
}

void strings4::writestring(const QString& text) {
    writeCurrent(platform::RegValue::string(text));
}

void strings4::writebool(bool value) {
    writeCurrent(platform::RegValue::number(value ? 1 : 0));
}

// Looks up the name given and leaves f_name alone; a value of either type counts.
bool strings4::valueexists(const QString& name) {
    return readCurrent(name).has_value();
}

}  // namespace vemo
