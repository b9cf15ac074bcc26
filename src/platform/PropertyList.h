#pragma once

#include "platform/Date.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace platform {

class PlistValue;
using PlistArray = std::vector<PlistValue>;
using PlistDictionary = std::map<std::string, PlistValue>;
using Bytes = std::vector<std::uint8_t>;

// One property-list value: bool, unsigned integer, real, string, data, date, array or dictionary.
class PlistValue {
public:
    using Storage = std::variant<bool, std::uint64_t, double, std::string, Bytes, Date,
                                 std::shared_ptr<PlistArray>, std::shared_ptr<PlistDictionary>>;

    PlistValue() : storage_(false) {}
    PlistValue(bool v) : storage_(v) {}
    PlistValue(std::uint64_t v) : storage_(v) {}
    PlistValue(double v) : storage_(v) {}
    PlistValue(std::string v) : storage_(std::move(v)) {}
    PlistValue(const char* v) : storage_(std::string(v)) {}
    PlistValue(Bytes v) : storage_(std::move(v)) {}
    PlistValue(Date v) : storage_(v) {}
    PlistValue(PlistArray v) : storage_(std::make_shared<PlistArray>(std::move(v))) {}
    PlistValue(PlistDictionary v) : storage_(std::make_shared<PlistDictionary>(std::move(v))) {}

    const bool* asBool() const { return std::get_if<bool>(&storage_); }
    const std::uint64_t* asUInt() const { return std::get_if<std::uint64_t>(&storage_); }
    const double* asReal() const { return std::get_if<double>(&storage_); }
    const std::string* asString() const { return std::get_if<std::string>(&storage_); }
    const Bytes* asData() const { return std::get_if<Bytes>(&storage_); }
    const Date* asDate() const { return std::get_if<Date>(&storage_); }
    const PlistArray* asArray() const {
        auto p = std::get_if<std::shared_ptr<PlistArray>>(&storage_);
        return p ? p->get() : nullptr;
    }
    const PlistDictionary* asDictionary() const {
        auto p = std::get_if<std::shared_ptr<PlistDictionary>>(&storage_);
        return p ? p->get() : nullptr;
    }
    // The member under key when this is a dictionary that has one.
    const PlistValue* find(const std::string& key) const;

    const Storage& storage() const { return storage_; }
    bool operator==(const PlistValue& other) const;

private:
    Storage storage_;
};

// Encoding and decoding through libplist. Failures are absent results, never exceptions.
namespace plist {
std::optional<Bytes> encodeBinary(const PlistValue& value);
std::optional<std::string> encodeXml(const PlistValue& value);
// Reads the binary or the XML form.
std::optional<PlistValue> decode(const Bytes& bytes);
std::optional<PlistValue> decode(const std::string& bytes);
std::optional<PlistValue> readFile(const std::string& path);
} // namespace plist

} // namespace platform
