/*
 * Keeps a position made of root, key path and value name, and sends each access through
 * readCurrent() or writeCurrent(). Call setRoot() before openKey(), since changing the root marks
 * the key closed. With no open key, reads find nothing while writes throw.
 */
#include "core/registry_cursor.h"

namespace vemo {

RegistryCursor::RegistryCursor(platform::Registry* registry) : registry_(registry) {}

void RegistryCursor::setRoot(platform::RegRoot root) {
    root_ = root;
    open_ = false;
}

void RegistryCursor::openKey(const QString& path, bool create) {
    key_ = path;
    open_ = false;
    QString relative = path;
    // "\SOFTWARE\x" becomes "SOFTWARE\x" for the registry; key_ keeps the caller's spelling for
    // error messages.
    if (relative.startsWith(u'\\')) relative.remove(0, 1);
    path_ = previousKey_.isEmpty() ? relative : previousKey_ + u'\\' + relative;
    if (registry_) open_ = registry_->openKey(root_, path_, create);
}

std::optional<platform::RegValue> RegistryCursor::readCurrent(const QString& name) const {
    if (!registry_ || !open_) return std::nullopt;
    return registry_->readValue(root_, path_, name);
}

void RegistryCursor::writeCurrent(const platform::RegValue& value) {
    if (!registry_ || !open_)
        throw platform::RegistryError("registry key \"" + key_.toStdString() +
                                      "\" is not open for writing");
    if (!registry_->writeValue(root_, path_, name_, value))
        throw platform::RegistryError("could not store registry value \"" + name_.toStdString() +
                                      "\"");
}

QString RegistryCursor::readString(bool keep) {
    QString result;
    // A missing value reads as empty text, while one of another type throws before text_ is
    // touched.
    if (const auto value = readCurrent(name_)) {
        if (value->type != platform::RegValue::Type::String)
            throw platform::RegistryError("registry value \"" + name_.toStdString() +
                                          "\" is not a string");
        result = value->text;
    }
    // Keeping also replaces the earlier text when the value was missing, leaving it empty.
    if (keep) text_ = result;
    return result;
}

bool RegistryCursor::readBool() {
    const auto value = readCurrent(name_);
    // A missing value counts as false, so callers that must tell the two apart ask valueExists()
    // first.
    if (!value) return false;
    if (value->type != platform::RegValue::Type::Dword)
        throw platform::RegistryError("registry value \"" + name_.toStdString() +
                                      "\" is not a DWORD");
    return value->dword != 0;
}

void RegistryCursor::writeString(const QString& text) {
    writeCurrent(platform::RegValue::string(text));
}

void RegistryCursor::writeBool(bool value) {
    writeCurrent(platform::RegValue::number(value ? 1 : 0));
}

// Looks up the given name and leaves the one set by setName() alone.
bool RegistryCursor::valueExists(const QString& name) {
    return readCurrent(name).has_value();
}

}  // namespace vemo
