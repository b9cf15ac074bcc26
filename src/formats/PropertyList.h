#pragma once

#include "base/Date.h"

#include <cstddef>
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

// A date as property lists store it, seconds since 2001-01-01, kept beside our Date so that a
// date read from a file is written back bit for bit.
struct PlistDate {
    Date date;
    double sinceReferenceDate = 0;
    bool operator==(const PlistDate&) const = default;
};

// One property-list value: bool, unsigned integer, real, string, data, date, array or dictionary.
// Arrays and dictionaries are immutable once made and shared between copies.
class PlistValue {
public:
    using Storage = std::variant<bool, std::uint64_t, double, std::string, Bytes, PlistDate,
                                 std::shared_ptr<PlistArray>, std::shared_ptr<PlistDictionary>>;

    PlistValue() : storage_(false) {}
    PlistValue(bool v) : storage_(v) {}
    PlistValue(std::uint64_t v) : storage_(v) {}
    PlistValue(double v) : storage_(v) {}
    PlistValue(std::string v) : storage_(std::move(v)) {}
    PlistValue(const char* v) : storage_(std::string(v)) {}
    PlistValue(Bytes v) : storage_(std::move(v)) {}
    PlistValue(Date v);
    PlistValue(PlistArray v) : storage_(std::make_shared<PlistArray>(std::move(v))) {}
    PlistValue(PlistDictionary v) : storage_(std::make_shared<PlistDictionary>(std::move(v))) {}
    // A date given as the stored count of seconds since 2001-01-01.
    static PlistValue dateSinceReferenceDate(double seconds);

    const bool* asBool() const { return std::get_if<bool>(&storage_); }
    const std::uint64_t* asUInt() const { return std::get_if<std::uint64_t>(&storage_); }
    const double* asReal() const { return std::get_if<double>(&storage_); }
    const std::string* asString() const { return std::get_if<std::string>(&storage_); }
    const Bytes* asData() const { return std::get_if<Bytes>(&storage_); }
    const Date* asDate() const {
        auto p = std::get_if<PlistDate>(&storage_);
        return p ? &p->date : nullptr;
    }
    const PlistDate* asStoredDate() const { return std::get_if<PlistDate>(&storage_); }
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

// Encoding and decoding with a reader and writer of our own. Failures are absent results, never
// exceptions. A decode refuses, as undecodable, input beyond the limits below; an encode refuses
// a value that its decode would refuse, so whatever is written can be read back.
namespace plist {
// Larger input is not read at all.
inline constexpr std::size_t kMaxInputBytes = std::size_t{64} << 20;
// Arrays and dictionaries nested deeper than this.
inline constexpr std::size_t kMaxDepth = 512;
// Objects in the value as it is read, a shared object counted each time it is reached.
inline constexpr std::uint64_t kMaxObjects = 1'000'000;
// Bytes of text and data in the value as it is read, shared objects counted each time.
inline constexpr std::uint64_t kMaxPayloadBytes = kMaxInputBytes;

std::optional<Bytes> encodeBinary(const PlistValue& value);
// Absent when the value holds a text the XML form cannot carry unchanged (see the writer).
std::optional<std::string> encodeXml(const PlistValue& value);
// Reads the binary or the XML form.
std::optional<PlistValue> decode(const Bytes& bytes);
std::optional<PlistValue> decode(const std::string& bytes);
std::optional<PlistValue> readFile(const std::string& path);
} // namespace plist

} // namespace platform
