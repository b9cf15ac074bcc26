#include "platform/PropertyList.h"
#include "platform/PlainFile.h"

#include <plist/plist.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace platform {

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
        return *array == *other.asArray();
    if (const PlistDictionary* dictionary = asDictionary())
        return *dictionary == *other.asDictionary();
    return storage_ == other.storage_;
}

namespace plist {

namespace {

// Property-list dates count from 2001-01-01; ours count from 1970-01-01.
constexpr double kReferenceDateOffset = 978307200.0;
// Guards the recursive conversions against stack exhaustion on absurdly nested input.
constexpr int kMaxDepth = 512;

struct NodeDeleter {
    void operator()(plist_t node) const {
        if (node)
            plist_free(node);
    }
};
using Node = std::unique_ptr<void, NodeDeleter>;

// Length of the UTF-8 sequence starting at text[i], or 0 when it is not well formed.
std::size_t utf8SequenceLength(const std::string& text, std::size_t i) {
    const auto byte = [&](std::size_t k) {
        return static_cast<unsigned char>(text[k]);
    };
    const unsigned char lead = byte(i);
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0x01 && lead <= 0x7F)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        if (lead == 0xED)
            high = 0x9F; // no UTF-16 surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0; // NUL, a continuation byte or an impossible lead
    }
    if (i + length > text.size())
        return 0;
    if (byte(i + 1) < low || byte(i + 1) > high)
        return 0;
    for (std::size_t k = 2; k < length; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF)
            return 0;
    return length;
}

// libplist keeps strings as C strings and stops converting at the first malformed byte, so a
// NUL or a malformed sequence would silently cut the rest of the text: each such byte becomes
// U+FFFD instead, and everything around it survives.
std::string storableText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = utf8SequenceLength(text, i);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(text, i, length);
            i += length;
        }
    }
    return out;
}

Node makeDate(const Date& date) {
    double t = date.timeIntervalSince1970 - kReferenceDateOffset;
    if (std::isnan(t))
        t = 0;
    const double lowest = std::numeric_limits<std::int32_t>::min();
    const double highest = std::numeric_limits<std::int32_t>::max() - 1.0;
    t = std::fmin(std::fmax(t, lowest), highest);
    double seconds = std::floor(t);
    long long micros = std::llround((t - seconds) * 1e6);
    if (micros >= 1000000) {
        seconds += 1;
        micros -= 1000000;
    }
    return Node(
        plist_new_date(static_cast<std::int32_t>(seconds), static_cast<std::int32_t>(micros)));
}

Date readDate(plist_t node) {
    std::int32_t seconds = 0, micros = 0;
    plist_get_date_val(node, &seconds, &micros);
    // libplist splits a negative time towards zero and keeps the fraction's magnitude.
    double fraction = std::fabs(static_cast<double>(micros)) / 1e6;
    double t = seconds < 0 ? seconds - fraction : seconds + fraction;
    return Date{t + kReferenceDateOffset};
}

Node toNode(const PlistValue& value, int depth) {
    if (depth > kMaxDepth)
        return nullptr;
    if (const bool* b = value.asBool())
        return Node(plist_new_bool(*b ? 1 : 0));
    if (const std::uint64_t* u = value.asUInt())
        return Node(plist_new_uint(*u));
    if (const double* r = value.asReal())
        return Node(plist_new_real(*r));
    if (const std::string* s = value.asString())
        return Node(plist_new_string(storableText(*s).c_str()));
    if (const Bytes* data = value.asData())
        return Node(plist_new_data(reinterpret_cast<const char*>(data->data()), data->size()));
    if (const Date* date = value.asDate())
        return makeDate(*date);
    if (const PlistArray* array = value.asArray()) {
        Node node(plist_new_array());
        for (const PlistValue& item : *array) {
            Node child = toNode(item, depth + 1);
            if (!child || !node)
                return nullptr;
            plist_array_append_item(node.get(), child.release());
        }
        return node;
    }
    if (const PlistDictionary* dictionary = value.asDictionary()) {
        Node node(plist_new_dict());
        for (const auto& [key, item] : *dictionary) {
            Node child = toNode(item, depth + 1);
            if (!child || !node)
                return nullptr;
            plist_dict_set_item(node.get(), storableText(key).c_str(), child.release());
        }
        return node;
    }
    return nullptr;
}

std::optional<PlistValue> fromNode(plist_t node, int depth) {
    if (!node || depth > kMaxDepth)
        return std::nullopt;
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        std::uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return PlistValue(b != 0);
    }
    case PLIST_UINT: {
        std::uint64_t u = 0;
        plist_get_uint_val(node, &u);
        return PlistValue(u);
    }
    case PLIST_REAL: {
        double r = 0;
        plist_get_real_val(node, &r);
        return PlistValue(r);
    }
    case PLIST_STRING:
    case PLIST_KEY: {
        std::uint64_t length = 0;
        const char* text = plist_get_string_ptr(node, &length);
        return PlistValue(storableText(text ? std::string(text, length) : std::string()));
    }
    case PLIST_DATA: {
        std::uint64_t length = 0;
        const char* bytes = plist_get_data_ptr(node, &length);
        const auto* begin = reinterpret_cast<const std::uint8_t*>(bytes);
        return PlistValue(bytes ? Bytes(begin, begin + length) : Bytes());
    }
    case PLIST_DATE:
        return PlistValue(readDate(node));
    case PLIST_ARRAY: {
        PlistArray array;
        const std::uint32_t count = plist_array_get_size(node);
        array.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            auto item = fromNode(plist_array_get_item(node, i), depth + 1);
            if (!item)
                return std::nullopt;
            array.push_back(std::move(*item));
        }
        return PlistValue(std::move(array));
    }
    case PLIST_DICT: {
        PlistDictionary dictionary;
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        if (!iter)
            return std::nullopt;
        bool ok = true;
        for (;;) {
            char* key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, iter, &key, &item);
            if (!item) {
                std::free(key);
                break;
            }
            std::string name = key ? storableText(key) : std::string();
            std::free(key);
            auto child = fromNode(item, depth + 1);
            if (!child) {
                ok = false;
                break;
            }
            dictionary.insert_or_assign(std::move(name), std::move(*child));
        }
        std::free(iter);
        if (!ok)
            return std::nullopt;
        return PlistValue(std::move(dictionary));
    }
    default: // UIDs and anything newer have no counterpart here
        return std::nullopt;
    }
}

std::optional<PlistValue> decodeBuffer(const char* bytes, std::size_t length) {
    if (!bytes || length == 0 || length > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    plist_t raw = nullptr;
    plist_from_memory(bytes, static_cast<std::uint32_t>(length), &raw);
    Node root(raw);
    return fromNode(root.get(), 0);
}

} // namespace

std::optional<Bytes> encodeBinary(const PlistValue& value) {
    Node root = toNode(value, 0);
    if (!root)
        return std::nullopt;
    char* out = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(root.get(), &out, &length);
    if (!out)
        return std::nullopt;
    Bytes bytes(reinterpret_cast<std::uint8_t*>(out),
                reinterpret_cast<std::uint8_t*>(out) + length);
    plist_to_bin_free(out);
    return bytes;
}

std::optional<std::string> encodeXml(const PlistValue& value) {
    Node root = toNode(value, 0);
    if (!root)
        return std::nullopt;
    char* out = nullptr;
    std::uint32_t length = 0;
    plist_to_xml(root.get(), &out, &length);
    if (!out)
        return std::nullopt;
    std::string xml(out, length);
    plist_to_xml_free(out);
    return xml;
}

std::optional<PlistValue> decode(const Bytes& bytes) {
    return decodeBuffer(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::optional<PlistValue> decode(const std::string& bytes) {
    return decodeBuffer(bytes.data(), bytes.size());
}

std::optional<PlistValue> readFile(const std::string& path) {
    // libplist's sizes are 32-bit.
    auto contents = readPlainFile(path, std::numeric_limits<std::uint32_t>::max());
    if (!contents)
        return std::nullopt;
    return decode(*contents);
}

} // namespace plist

} // namespace platform
