#include "formats/PropertyList.h"

#include "base/PlainFile.h"
#include "base/TextCase.h"
#include "base/UnicodeText.h"
#include "formats/PropertyListText.h"
#include "formats/PropertyListXml.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>
#include <unordered_map>

namespace platform {

PlistValue::PlistValue(Date v)
    : storage_(PlistDate{v, v.timeIntervalSince1970 - plist::text::kReferenceDateOffset}) {}

PlistValue PlistValue::dateSinceReferenceDate(double seconds) {
    PlistValue value;
    value.storage_ = PlistDate{Date{seconds + plist::text::kReferenceDateOffset}, seconds};
    return value;
}

const PlistValue* PlistValue::find(const std::string& key) const {
    const PlistDictionary* dictionary = asDictionary();
    if (!dictionary)
        return nullptr;
    auto it = dictionary->find(key);
    return it == dictionary->end() ? nullptr : &it->second;
}

bool PlistValue::operator==(const PlistValue& other) const {
    if (storage_.index() != other.storage_.index())
        return false;
    if (const PlistArray* array = asArray())
        return array == other.asArray() || *array == *other.asArray();
    if (const PlistDictionary* dictionary = asDictionary())
        return dictionary == other.asDictionary() || *dictionary == *other.asDictionary();
    return storage_ == other.storage_;
}

namespace plist {

namespace text {

namespace {

// Length of the UTF-8 sequence starting at text[i], or 0 when it is not well formed or a NUL.
std::size_t utf8SequenceLength(std::string_view text, std::size_t i) {
    return text[i] == '\0' ? 0 : platform::utf8SequenceLength(text, i);
}

// Days from 1970-01-01 to the given civil date (proleptic Gregorian calendar).
constexpr std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
    std::int64_t year;
    unsigned month, day;
};

constexpr Civil civilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return Civil{static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2), m, d};
}

constexpr double kReferenceDays = 11323; // 2001-01-01 in days since 1970-01-01
constexpr double kEarliest = (daysFromCivil(1, 1, 1) - kReferenceDays) * 86400.0;
constexpr double kLatest = (daysFromCivil(10000, 1, 1) - kReferenceDays) * 86400.0;
static_assert(daysFromCivil(2001, 1, 1) == 11323);

bool digits(std::string_view s, std::size_t at, std::size_t count, unsigned& out) {
    if (at + count > s.size())
        return false;
    out = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        out = out * 10 + static_cast<unsigned>(s[i] - '0');
    }
    return true;
}

} // namespace

std::string storableText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Well-formed stretches are copied whole; only what has to be replaced is looked at alone.
    std::size_t copied = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b != 0 && b < 0x80) {
            ++i;
            continue;
        }
        const std::size_t length = utf8SequenceLength(text, i);
        if (length != 0) {
            i += length;
            continue;
        }
        out.append(text, copied, i - copied);
        out += "\xEF\xBF\xBD";
        copied = ++i;
    }
    out.append(text, copied, text.size() - copied);
    return out;
}

bool isStorableDate(double sinceReferenceDate) {
    return sinceReferenceDate >= kEarliest && sinceReferenceDate < kLatest;
}

std::string isoDate(double t) {
    if (!isStorableDate(t))
        t = 0;
    double whole = std::floor(t);
    double fraction = t - whole; // exact, except within the last second before 2001
    if (fraction >= 1.0)
        fraction = std::nextafter(1.0, 0.0);
    const auto seconds = static_cast<std::int64_t>(whole) + 11323LL * 86400;
    std::int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    const std::int64_t inDay = seconds - days * 86400;
    const Civil c = civilFromDays(days);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02uT%02lld:%02lld:%02lld",
                  static_cast<long long>(c.year), c.month, c.day,
                  static_cast<long long>(inDay / 3600), static_cast<long long>(inDay / 60 % 60),
                  static_cast<long long>(inDay % 60));
    std::string out = buffer;
    if (fraction > 0) {
        std::string digitsOut(1200, '\0');
        auto r = std::to_chars(digitsOut.data(), digitsOut.data() + digitsOut.size(), fraction,
                               std::chars_format::fixed);
        std::string_view f(digitsOut.data(), static_cast<std::size_t>(r.ptr - digitsOut.data()));
        if (r.ec == std::errc() && f.starts_with("0."))
            out.append(f.substr(1));
    }
    return out + "Z";
}

std::optional<double> parseIsoDate(std::string_view s) {
    unsigned year, month, day, hour, minute, second;
    if (s.size() < 19 || !digits(s, 0, 4, year) || s[4] != '-' || !digits(s, 5, 2, month) ||
        s[7] != '-' || !digits(s, 8, 2, day) || s[10] != 'T' || !digits(s, 11, 2, hour) ||
        s[13] != ':' || !digits(s, 14, 2, minute) || s[16] != ':' || !digits(s, 17, 2, second))
        return std::nullopt;
    static constexpr unsigned kMonthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > kMonthDays[month - 1] ||
        hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month == 2 && day == 29 && !leap)
        return std::nullopt;
    std::string_view rest = s.substr(19);
    double fraction = 0;
    if (rest.starts_with('.')) {
        std::size_t end = 1;
        while (end < rest.size() && rest[end] >= '0' && rest[end] <= '9')
            ++end;
        if (end == 1 || end > 1200)
            return std::nullopt;
        std::string number = "0" + std::string(rest.substr(0, end));
        std::from_chars(number.data(), number.data() + number.size(), fraction);
        rest.remove_prefix(end);
    }
    if (rest == "Z")
        rest.remove_prefix(1);
    if (!rest.empty())
        return std::nullopt;
    const std::int64_t days = daysFromCivil(year, month, day) - 11323;
    const double whole = static_cast<double>(days * 86400 + hour * 3600 + minute * 60 + second);
    const double t = whole + fraction;
    if (!isStorableDate(t))
        return std::nullopt;
    return t;
}

} // namespace text

namespace {

using text::storableText;

// ---- The size of a value as its readers will see it

struct Shape {
    std::size_t height = 0; // arrays and dictionaries on the longest path
    std::uint64_t objects = 0;
    std::uint64_t payload = 0;
};

bool withinLimits(const Shape& s) {
    return s.height <= kMaxDepth && s.objects <= kMaxObjects && s.payload <= kMaxPayloadBytes;
}

const void* containerOf(const PlistValue& value) {
    if (const PlistArray* a = value.asArray())
        return a;
    return value.asDictionary();
}

std::uint64_t leafPayload(const PlistValue& value) {
    if (const std::string* s = value.asString())
        return s->size();
    if (const Bytes* d = value.asData())
        return d->size();
    return 0;
}

// The shape of a value whose shared parts are measured once and counted each time reached;
// absent as soon as a limit is passed. Iterative, so any depth is safe.
std::optional<Shape> shapeOf(const PlistValue& root) {
    if (!containerOf(root))
        return Shape{0, 1, leafPayload(root)};
    struct Frame {
        const PlistValue* value;
        std::size_t next = 0;
        Shape shape{1, 1, 0};
        PlistDictionary::const_iterator member;
    };
    std::unordered_map<const void*, Shape> measured;
    std::vector<Frame> stack;
    stack.push_back(Frame{&root, 0, Shape{1, 1, 0}, {}});
    if (const PlistDictionary* d = root.asDictionary())
        stack.back().member = d->begin();
    std::optional<Shape> result;
    auto add = [](Shape& into, const Shape& child) {
        into.height = std::max(into.height, child.height + 1);
        into.objects += child.objects;
        into.payload += child.payload;
        return withinLimits(into);
    };
    while (!stack.empty()) {
        Frame& top = stack.back();
        const PlistValue* child = nullptr;
        if (const PlistArray* a = top.value->asArray()) {
            if (top.next < a->size())
                child = &(*a)[top.next++];
        } else {
            const PlistDictionary* d = top.value->asDictionary();
            if (top.member != d->end()) {
                top.shape.objects += 1; // the key
                top.shape.payload += top.member->first.size();
                child = &top.member->second;
                ++top.member;
            }
        }
        if (!child) {
            Shape done = top.shape;
            measured.emplace(containerOf(*top.value), done);
            stack.pop_back();
            if (stack.empty())
                result = done;
            else if (!add(stack.back().shape, done))
                return std::nullopt;
            continue;
        }
        const void* container = containerOf(*child);
        if (!container) {
            if (!add(top.shape, Shape{0, 1, leafPayload(*child)}))
                return std::nullopt;
            continue;
        }
        if (auto known = measured.find(container); known != measured.end()) {
            if (!add(top.shape, known->second) || stack.size() + known->second.height > kMaxDepth)
                return std::nullopt;
            continue;
        }
        if (stack.size() + 1 > kMaxDepth)
            return std::nullopt;
        stack.push_back(Frame{child, 0, Shape{1, 1, 0}, {}});
        if (const PlistDictionary* d = child->asDictionary())
            stack.back().member = d->begin();
    }
    if (!result || !withinLimits(*result))
        return std::nullopt;
    return result;
}

// ---- Binary form

constexpr std::string_view kBinaryMagic = "bplist00";
constexpr std::size_t kTrailerSize = 32;

void putBigEndian(std::string& out, std::uint64_t value, unsigned bytes) {
    for (unsigned i = bytes; i-- > 0;)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

unsigned bytesFor(std::uint64_t value) {
    if (value <= 0xFF)
        return 1;
    if (value <= 0xFFFF)
        return 2;
    if (value <= 0xFFFFFFFFu)
        return 4;
    return 8;
}

void putInteger(std::string& out, std::uint64_t value) {
    if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        out.push_back(static_cast<char>(0x14)); // 16 bytes, so it is not read as negative
        putBigEndian(out, 0, 8);
        putBigEndian(out, value, 8);
        return;
    }
    const unsigned n = bytesFor(value);
    out.push_back(static_cast<char>(0x10 | std::countr_zero(n)));
    putBigEndian(out, value, n);
}

void putMarker(std::string& out, unsigned type, std::uint64_t count) {
    if (count < 15) {
        out.push_back(static_cast<char>((type << 4) | count));
    } else {
        out.push_back(static_cast<char>((type << 4) | 0xF));
        putInteger(out, count);
    }
}

std::uint64_t doubleBits(double d) {
    return std::bit_cast<std::uint64_t>(d);
}

// A string object: ASCII as is, anything else as UTF-16 (big-endian); bytes that are not
// well-formed UTF-8 are stored as U+FFFD. The conversion below counts on that repair.
void putString(std::string& out, std::string_view text) {
    const std::string utf8 = storableText(text);
    std::size_t units = 0;
    bool ascii = true;
    for (const char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        ascii = ascii && b < 0x80;
        // Every sequence's first byte is one unit, and a four-byte sequence's is two.
        units += (b & 0xC0) != 0x80;
        units += b >= 0xF0;
    }
    if (ascii) {
        putMarker(out, 0x5, utf8.size());
        out += utf8;
        return;
    }
    putMarker(out, 0x6, units);
    const std::size_t start = out.size();
    out.resize(start + 2 * units);
    auto* to = reinterpret_cast<unsigned char*>(out.data() + start);
    const auto* from = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = from + utf8.size();
    while (from < end) {
        const unsigned char b = *from;
        if (b < 0x80) {
            to[0] = 0;
            to[1] = b;
            to += 2;
            ++from;
            continue;
        }
        char32_t code;
        std::size_t n;
        if (b < 0xE0) {
            code = b & 0x1F;
            n = 2;
        } else if (b < 0xF0) {
            code = b & 0x0F;
            n = 3;
        } else {
            code = b & 0x07;
            n = 4;
        }
        for (std::size_t k = 1; k < n; ++k)
            code = (code << 6) | (from[k] & 0x3F);
        from += n;
        if (code >= 0x10000) {
            code -= 0x10000;
            const char32_t high = 0xD800 + (code >> 10), low = 0xDC00 + (code & 0x3FF);
            to[0] = static_cast<unsigned char>(high >> 8);
            to[1] = static_cast<unsigned char>(high & 0xFF);
            to[2] = static_cast<unsigned char>(low >> 8);
            to[3] = static_cast<unsigned char>(low & 0xFF);
            to += 4;
        } else {
            to[0] = static_cast<unsigned char>(code >> 8);
            to[1] = static_cast<unsigned char>(code & 0xFF);
            to += 2;
        }
    }
}

// The bytes of a leaf object; equal leaves are written once.
std::string leafObject(const PlistValue& value) {
    std::string out;
    if (const bool* b = value.asBool()) {
        out.push_back(static_cast<char>(*b ? 0x09 : 0x08));
    } else if (const std::uint64_t* u = value.asUInt()) {
        putInteger(out, *u);
    } else if (const double* r = value.asReal()) {
        out.push_back(static_cast<char>(0x23));
        putBigEndian(out, doubleBits(*r), 8);
    } else if (const std::string* s = value.asString()) {
        putString(out, *s);
    } else if (const Bytes* data = value.asData()) {
        putMarker(out, 0x4, data->size());
        out.append(reinterpret_cast<const char*>(data->data()), data->size());
    } else if (const PlistDate* date = value.asStoredDate()) {
        double t = date->sinceReferenceDate;
        if (std::isnan(t))
            t = 0;
        if (!text::isStorableDate(t)) // clamped into the years a reader accepts
            t = t < 0 ? text::parseIsoDate("0001-01-01T00:00:00Z").value_or(0)
                      : text::parseIsoDate("9999-12-31T23:59:59Z").value_or(0);
        out.push_back(static_cast<char>(0x33));
        putBigEndian(out, doubleBits(t), 8);
    }
    return out;
}

// One object of a binary property list's object table.
struct BinaryObject {
    const std::string* leaf = nullptr; // a leaf's bytes, kept by the table's index of leaves
    const PlistValue* value = nullptr; // a container
    std::vector<std::uint64_t> refs;   // its members (a dictionary: keys, then values)
};

// The object table of a value, the root first: equal leaves and dictionary keys once, each
// container once, its members as references into the table.
std::vector<BinaryObject> objectTable(const PlistValue& root,
                                      std::unordered_map<std::string, std::uint64_t>& leaves) {
    std::vector<BinaryObject> objects;
    std::unordered_map<const void*, std::uint64_t> containers;
    std::vector<std::uint64_t> pending;
    auto leafIndex = [&](std::string bytes) {
        auto [it, added] = leaves.emplace(std::move(bytes), objects.size());
        if (added)
            objects.push_back(BinaryObject{&it->first, nullptr, {}});
        return it->second;
    };
    auto indexOf = [&](const PlistValue& value) {
        const void* container = containerOf(value);
        if (!container)
            return leafIndex(leafObject(value));
        auto [it, added] = containers.emplace(container, objects.size());
        if (added) {
            objects.push_back(BinaryObject{{}, &value, {}});
            pending.push_back(it->second);
        }
        return it->second;
    };
    indexOf(root);
    while (!pending.empty()) {
        const std::uint64_t index = pending.back();
        pending.pop_back();
        const PlistValue* value = objects[index].value;
        std::vector<std::uint64_t> refs;
        if (const PlistArray* a = value->asArray()) {
            for (const PlistValue& item : *a)
                refs.push_back(indexOf(item));
        } else {
            const PlistDictionary* d = value->asDictionary();
            for (const auto& [key, item] : *d) {
                std::string keyBytes;
                putString(keyBytes, key);
                refs.push_back(leafIndex(std::move(keyBytes)));
            }
            for (const auto& [key, item] : *d)
                refs.push_back(indexOf(item));
        }
        objects[index].refs = std::move(refs);
    }
    return objects;
}

// Appends every object of the table; their offsets, or nothing once the output grows past
// what a reader accepts.
std::optional<std::vector<std::uint64_t>>
putObjects(std::string& out, const std::vector<BinaryObject>& objects, unsigned refSize) {
    std::vector<std::uint64_t> offsets;
    offsets.reserve(objects.size());
    for (const BinaryObject& object : objects) {
        offsets.push_back(out.size());
        if (!object.value) {
            out += *object.leaf;
            continue;
        }
        const bool isArray = object.value->asArray() != nullptr;
        putMarker(out, isArray ? 0xA : 0xD, isArray ? object.refs.size() : object.refs.size() / 2);
        for (std::uint64_t ref : object.refs)
            putBigEndian(out, ref, refSize);
        if (out.size() > kMaxInputBytes)
            return std::nullopt;
    }
    return offsets;
}

// The offset table and the trailer that ends the file.
void putTrailer(std::string& out, const std::vector<std::uint64_t>& offsets, unsigned refSize) {
    const std::uint64_t tableOffset = out.size();
    const unsigned offsetSize = bytesFor(tableOffset);
    for (std::uint64_t offset : offsets)
        putBigEndian(out, offset, offsetSize);
    out.append(6, '\0');
    out.push_back(static_cast<char>(offsetSize));
    out.push_back(static_cast<char>(refSize));
    putBigEndian(out, offsets.size(), 8);
    putBigEndian(out, 0, 8); // the root is the first object
    putBigEndian(out, tableOffset, 8);
}

std::optional<Bytes> writeBinary(const PlistValue& root) {
    if (!shapeOf(root))
        return std::nullopt;
    std::unordered_map<std::string, std::uint64_t> leaves;
    const std::vector<BinaryObject> objects = objectTable(root, leaves);
    const unsigned refSize = bytesFor(objects.size() - 1);
    std::size_t leafBytes = 0;
    for (const auto& leaf : leaves)
        leafBytes += leaf.first.size();
    std::string out;
    // Room for the leaves, each container's marker and references, and the tables after them.
    out.reserve(kBinaryMagic.size() + leafBytes + (refSize + 9) * objects.size() + kTrailerSize);
    out += kBinaryMagic;
    const auto offsets = putObjects(out, objects, refSize);
    if (!offsets)
        return std::nullopt;
    putTrailer(out, *offsets, refSize);
    if (out.size() > kMaxInputBytes)
        return std::nullopt;
    Bytes bytes(out.size());
    std::memcpy(bytes.data(), out.data(), out.size());
    return bytes;
}

// Reads a binary property list. Every offset, count and reference is checked against the input
// before it is used; the object graph is walked twice without recursion: once to measure it
// (refusing cycles, depth, expanded size), then to build it, shared objects built once.
class BinaryReader {
public:
    BinaryReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::optional<PlistValue> read() {
        if (!readTrailer() || !measure())
            return std::nullopt;
        return build();
    }

private:
    struct Header {
        unsigned type = 0, info = 0;
        std::uint64_t count = 0; // members, bytes or UTF-16 units
        std::size_t start = 0;   // where the payload begins
    };
    struct Measured {
        std::size_t height;
        std::uint64_t objects, payload;
    };

    std::uint64_t bigEndian(std::size_t at, unsigned bytes) const {
        std::uint64_t v = 0;
        for (unsigned i = 0; i < bytes; ++i)
            v = (v << 8) | data_[at + i];
        return v;
    }

    bool readTrailer() {
        if (size_ < kBinaryMagic.size() + 1 + kTrailerSize ||
            std::memcmp(data_, kBinaryMagic.data(), kBinaryMagic.size()) != 0)
            return false;
        const std::size_t t = size_ - kTrailerSize;
        offsetSize_ = data_[t + 6];
        refSize_ = data_[t + 7];
        objectCount_ = bigEndian(t + 8, 8);
        top_ = bigEndian(t + 16, 8);
        const std::uint64_t table = bigEndian(t + 24, 8);
        objectsEnd_ = t;
        if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8)
            return false;
        if (objectCount_ == 0 || top_ >= objectCount_)
            return false;
        // The offset table lies between the header and the trailer; compared by division so
        // that no product can overflow.
        if (table < kBinaryMagic.size() || table > objectsEnd_)
            return false;
        if (objectCount_ > (objectsEnd_ - table) / offsetSize_)
            return false;
        tableOffset_ = static_cast<std::size_t>(table);
        objectsEnd_ = tableOffset_; // objects lie before the offset table
        if (refSize_ < 8 && objectCount_ - 1 > (std::uint64_t{1} << (8 * refSize_)) - 1)
            return false; // more objects than a reference can name
        return true;
    }

    std::optional<std::size_t> offsetOf(std::uint64_t index) const {
        if (index >= objectCount_)
            return std::nullopt;
        const std::uint64_t offset =
            bigEndian(tableOffset_ + static_cast<std::size_t>(index) * offsetSize_, offsetSize_);
        if (offset < kBinaryMagic.size() || offset >= objectsEnd_)
            return std::nullopt;
        return static_cast<std::size_t>(offset);
    }

    // Whether `count` items of `unit` bytes fit between `start` and the trailer.
    bool fits(std::size_t start, std::uint64_t count, std::uint64_t unit) const {
        return start <= objectsEnd_ && count <= (objectsEnd_ - start) / unit;
    }

    std::optional<Header> header(std::uint64_t index) const {
        auto offset = offsetOf(index);
        if (!offset)
            return std::nullopt;
        Header h;
        h.type = data_[*offset] >> 4;
        h.info = data_[*offset] & 0xF;
        h.start = *offset + 1;
        switch (h.type) {
        case 0x0:
            return (h.info == 0x8 || h.info == 0x9) ? std::optional(h) : std::nullopt;
        case 0x1:
            if (h.info > 4 || !fits(h.start, 1u << h.info, 1))
                return std::nullopt;
            return h;
        case 0x2:
            if ((h.info != 2 && h.info != 3) || !fits(h.start, 1u << h.info, 1))
                return std::nullopt;
            return h;
        case 0x3:
            if (h.info != 3 || !fits(h.start, 8, 1))
                return std::nullopt;
            return h;
        case 0x4:
        case 0x5:
        case 0x6:
        case 0x7:
        case 0xA:
        case 0xD: {
            h.count = h.info;
            if (h.info == 0xF) {
                if (!fits(h.start, 1, 1))
                    return std::nullopt;
                const unsigned marker = data_[h.start];
                const unsigned bytes = 1u << (marker & 0xF);
                if ((marker >> 4) != 0x1 || (marker & 0xF) > 3 || !fits(h.start + 1, bytes, 1))
                    return std::nullopt;
                h.count = bigEndian(h.start + 1, bytes);
                h.start += 1 + bytes;
            }
            std::uint64_t unit = 1;
            if (h.type == 0x6)
                unit = 2;
            else if (h.type == 0xA)
                unit = refSize_;
            else if (h.type == 0xD)
                unit = 2u * refSize_;
            if (!fits(h.start, h.count, unit))
                return std::nullopt;
            return h;
        }
        default: // null, fill, UIDs, sets and anything newer have no counterpart here
            return std::nullopt;
        }
    }

    std::uint64_t memberRef(const Header& h, std::uint64_t i) const {
        return bigEndian(h.start + static_cast<std::size_t>(i) * refSize_, refSize_);
    }

    static bool isContainer(const Header& h) { return h.type == 0xA || h.type == 0xD; }
    static bool isString(const Header& h) { return h.type >= 0x5 && h.type <= 0x7; }
    static std::uint64_t payloadOf(const Header& h) {
        return (isString(h) || h.type == 0x4) ? h.count : 0;
    }
    static std::uint64_t members(const Header& h) { return h.type == 0xD ? 2 * h.count : h.count; }

    // Checks a leaf that can be built from its header alone.
    bool leafIsSound(const Header& h) const {
        if (h.type == 0x3)
            return text::isStorableDate(std::bit_cast<double>(bigEndian(h.start, 8)));
        return true;
    }

    bool measure() {
        struct Frame {
            std::uint64_t index;
            Header h;
            std::uint64_t next = 0;
            Measured m{1, 1, 0};
        };
        std::unordered_map<std::uint64_t, Measured> done;
        std::unordered_map<std::uint64_t, bool> onPath;
        std::vector<Frame> stack;
        auto top = header(top_);
        if (!top)
            return false;
        if (!isContainer(*top))
            return leafIsSound(*top) && payloadOf(*top) <= kMaxPayloadBytes;
        stack.push_back(Frame{top_, *top});
        onPath[top_] = true;
        auto add = [](Measured& into, const Measured& child) {
            into.height = std::max(into.height, child.height + 1);
            into.objects += child.objects;
            into.payload += child.payload;
            return into.objects <= kMaxObjects && into.payload <= kMaxPayloadBytes &&
                   into.height <= kMaxDepth;
        };
        while (!stack.empty()) {
            Frame& f = stack.back();
            if (f.next == members(f.h)) {
                const Measured m = f.m;
                done.emplace(f.index, m);
                onPath.erase(f.index);
                stack.pop_back();
                if (!stack.empty() && !add(stack.back().m, m))
                    return false;
                continue;
            }
            const bool isKey = f.h.type == 0xD && f.next < f.h.count;
            const std::uint64_t ref = memberRef(f.h, f.next++);
            if (auto known = done.find(ref); known != done.end()) {
                if (isKey || !add(f.m, known->second) ||
                    stack.size() + known->second.height > kMaxDepth)
                    return false;
                continue;
            }
            if (onPath.count(ref))
                return false; // a cycle
            auto child = header(ref);
            if (!child || (isKey && !isString(*child)))
                return false;
            if (!isContainer(*child)) {
                if (!leafIsSound(*child))
                    return false;
                if (!add(f.m, Measured{0, 1, payloadOf(*child)}))
                    return false;
                continue;
            }
            if (stack.size() + 1 > kMaxDepth)
                return false;
            onPath[ref] = true;
            stack.push_back(Frame{ref, *child});
        }
        return true;
    }

    PlistValue leaf(const Header& h) const {
        const std::uint8_t* p = data_ + h.start;
        switch (h.type) {
        case 0x0:
            return PlistValue(h.info == 0x9);
        case 0x1: {
            const unsigned bytes = 1u << h.info;
            // Eight bytes are signed and sixteen hold a 128-bit integer: both keep their low
            // 64 bits, so a negative count reads as its two's complement.
            return PlistValue(bigEndian(h.start + (bytes == 16 ? 8 : 0), bytes == 16 ? 8 : bytes));
        }
        case 0x2:
            if (h.info == 2)
                return PlistValue(static_cast<double>(
                    std::bit_cast<float>(static_cast<std::uint32_t>(bigEndian(h.start, 4)))));
            return PlistValue(std::bit_cast<double>(bigEndian(h.start, 8)));
        case 0x3:
            return PlistValue::dateSinceReferenceDate(std::bit_cast<double>(bigEndian(h.start, 8)));
        case 0x4:
            return PlistValue(Bytes(p, p + h.count));
        case 0x5: // ASCII: any byte above 0x7F is not text
        case 0x7:
            return PlistValue(
                storableText(std::string_view(reinterpret_cast<const char*>(p), h.count)));
        default:
            return PlistValue(utf16Text(h));
        }
    }

    std::string utf16Text(const Header& h) const {
        std::string out;
        out.reserve(h.count);
        const char* replacement = "\xEF\xBF\xBD";
        auto append = [&out](char32_t c) {
            appendUtf8(out, c);
        };
        for (std::uint64_t i = 0; i < h.count; ++i) {
            auto unit = static_cast<char32_t>(bigEndian(h.start + 2 * i, 2));
            if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < h.count) {
                auto low = static_cast<char32_t>(bigEndian(h.start + 2 * (i + 1), 2));
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    append(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                    ++i;
                    continue;
                }
            }
            if (unit == 0 || (unit >= 0xD800 && unit <= 0xDFFF))
                out += replacement;
            else
                append(unit);
        }
        return out;
    }

    // Runs after measure(): every reference, type and limit is known to be sound.
    PlistValue build() {
        const Header top = *header(top_);
        if (!isContainer(top))
            return leaf(top);
        struct Frame {
            std::uint64_t index;
            Header h;
            std::uint64_t next = 0;
            PlistArray items;
            std::vector<std::string> keys;
        };
        std::unordered_map<std::uint64_t, PlistValue> built;
        std::vector<Frame> stack;
        stack.push_back(Frame{top_, top, 0, {}, {}});
        PlistValue result;
        while (!stack.empty()) {
            Frame& f = stack.back();
            if (f.next == members(f.h)) {
                PlistValue value;
                if (f.h.type == 0xA) {
                    value = PlistValue(std::move(f.items));
                } else {
                    PlistDictionary dictionary;
                    for (std::size_t i = 0; i < f.keys.size(); ++i)
                        dictionary.insert_or_assign(std::move(f.keys[i]), std::move(f.items[i]));
                    value = PlistValue(std::move(dictionary));
                }
                built.emplace(f.index, value);
                stack.pop_back();
                if (stack.empty())
                    result = std::move(value);
                else
                    stack.back().items.push_back(std::move(value));
                continue;
            }
            const bool isKey = f.h.type == 0xD && f.next < f.h.count;
            const std::uint64_t ref = memberRef(f.h, f.next++);
            if (isKey) {
                f.keys.push_back(*leaf(*header(ref)).asString());
                continue;
            }
            if (auto known = built.find(ref); known != built.end()) {
                f.items.push_back(known->second);
                continue;
            }
            const Header child = *header(ref);
            if (!isContainer(child)) {
                f.items.push_back(leaf(child));
                continue;
            }
            stack.push_back(Frame{ref, child, 0, {}, {}});
        }
        return result;
    }

    const std::uint8_t* data_;
    std::size_t size_;
    unsigned offsetSize_ = 0, refSize_ = 0;
    std::uint64_t objectCount_ = 0, top_ = 0;
    std::size_t tableOffset_ = 0, objectsEnd_ = 0;
};

// ---- XML form

// Appends text as XML character data; false when the text holds what XML cannot carry at all:
// bytes that are not UTF-8, NUL and the other C0 controls but tab, line feed and carriage
// return, and the two non-characters U+FFFE and U+FFFF. A carriage return is written as a
// reference, since a reader turns a literal one into a line feed.
bool escapeInto(std::string& out, std::string_view value) {
    for (std::size_t i = 0; i < value.size();) {
        const std::size_t length = text::utf8SequenceLength(value, i);
        if (length == 0)
            return false;
        const char c = value[i];
        if (length == 3 && value.compare(i, 2, "\xEF\xBF") == 0 &&
            (value[i + 2] == '\xBE' || value[i + 2] == '\xBF'))
            return false;
        if (length == 1 && static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' &&
            c != '\r')
            return false;
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '\r':
            out += "&#13;";
            break;
        default:
            out.append(value, i, length);
        }
        i += length;
    }
    return true;
}

std::string base64(const Bytes& data) {
    static const char* alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < data.size(); i += 3) {
        std::uint32_t n = static_cast<std::uint32_t>(data[i]) << 16;
        if (i + 1 < data.size())
            n |= static_cast<std::uint32_t>(data[i + 1]) << 8;
        if (i + 2 < data.size())
            n |= data[i + 2];
        out.push_back(alphabet[(n >> 18) & 63]);
        out.push_back(alphabet[(n >> 12) & 63]);
        out.push_back(i + 1 < data.size() ? alphabet[(n >> 6) & 63] : '=');
        out.push_back(i + 2 < data.size() ? alphabet[n & 63] : '=');
    }
    return out;
}

bool xmlLeaf(std::string& out, const PlistValue& value) {
    if (const bool* b = value.asBool()) {
        out += *b ? "<true/>" : "<false/>";
    } else if (const std::uint64_t* u = value.asUInt()) {
        out += "<integer>" + std::to_string(*u) + "</integer>";
    } else if (const double* r = value.asReal()) {
        out += "<real>";
        if (std::isnan(*r)) {
            out += "nan";
        } else if (std::isinf(*r)) {
            out += *r > 0 ? "+infinity" : "-infinity";
        } else {
            char buffer[64];
            auto end = std::to_chars(buffer, buffer + sizeof buffer, *r).ptr;
            out.append(buffer, end);
        }
        out += "</real>";
    } else if (const std::string* s = value.asString()) {
        out += "<string>";
        if (!escapeInto(out, *s))
            return false;
        out += "</string>";
    } else if (const Bytes* data = value.asData()) {
        out += "<data>" + base64(*data) + "</data>";
    } else if (const PlistDate* date = value.asStoredDate()) {
        out += "<date>" + text::isoDate(date->sinceReferenceDate) + "</date>";
    }
    return true;
}

std::optional<std::string> writeXml(const PlistValue& root) {
    if (!shapeOf(root))
        return std::nullopt;
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<plist version=\"1.0\">\n";
    struct Frame {
        const PlistValue* value;
        std::size_t next = 0;
        PlistDictionary::const_iterator member;
    };
    std::vector<Frame> stack;
    auto open = [&](const PlistValue& value) {
        if (const PlistDictionary* d = value.asDictionary()) {
            out += "<dict>";
            stack.push_back(Frame{&value, 0, d->begin()});
            return true;
        }
        if (value.asArray()) {
            out += "<array>";
            stack.push_back(Frame{&value, 0, {}});
            return true;
        }
        return xmlLeaf(out, value);
    };
    // A value the XML form cannot carry unchanged is refused whole.
    if (!open(root))
        return std::nullopt;
    while (!stack.empty()) {
        Frame& f = stack.back();
        const PlistValue* next = nullptr;
        if (const PlistArray* a = f.value->asArray()) {
            if (f.next < a->size())
                next = &(*a)[f.next++];
        } else if (f.member != f.value->asDictionary()->end()) {
            out += "<key>";
            if (!escapeInto(out, f.member->first))
                return std::nullopt;
            out += "</key>";
            next = &f.member->second;
            ++f.member;
        }
        if (next) {
            if (!open(*next))
                return std::nullopt;
        } else {
            out += f.value->asArray() ? "</array>" : "</dict>";
            stack.pop_back();
        }
        if (out.size() > kMaxInputBytes)
            return std::nullopt;
    }
    out += "\n</plist>\n";
    return out;
}

std::optional<PlistValue> decodeBuffer(const char* bytes, std::size_t length) {
    if (!bytes || length == 0 || length > kMaxInputBytes)
        return std::nullopt;
    std::string_view input(bytes, length);
    if (input.starts_with("bplist"))
        return BinaryReader(reinterpret_cast<const std::uint8_t*>(bytes), length).read();
    return decodeXml(input);
}

} // namespace

std::optional<Bytes> encodeBinary(const PlistValue& value) {
    return writeBinary(value);
}

std::optional<std::string> encodeXml(const PlistValue& value) {
    return writeXml(value);
}

std::optional<PlistValue> decode(const Bytes& bytes) {
    return decodeBuffer(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::optional<PlistValue> decode(const std::string& bytes) {
    return decodeBuffer(bytes.data(), bytes.size());
}

std::optional<PlistValue> readFile(const std::string& path) {
    auto contents = readPlainFile(path, kMaxInputBytes);
    if (!contents)
        return std::nullopt;
    return decode(*contents);
}

} // namespace plist

} // namespace platform
