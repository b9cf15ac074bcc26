#pragma once

#include "clipboard/DVClipboard.h"
#include "formats/PropertyList.h"
#include "platform/UserDefaults.h"
#include "platform/qt/QtPasteboard.h"
#include "settings/PreferenceKeys.h"
#include "support/TestPlatform.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace clipboard_tests {

// A test platform with the real Qt clipboard (in-process under the offscreen platform), an empty
// system applications folder below the system root and a fresh, empty clipboard.
struct ClipboardFixture {
    testing_support::TestPlatform t;
    std::string systemApps = t.dir.makeDir("system/System/Applications");
    std::shared_ptr<platform::qtbackend::QtPasteboard> pasteboard;

    ClipboardFixture() {
        QGuiApplication::clipboard()->clear();
        pasteboard = std::make_shared<platform::qtbackend::QtPasteboard>();
        t.platform->pasteboard = pasteboard;
    }

    // What a fresh read of the preferences file holds under a key, decoded.
    std::optional<platform::PlistValue> stored(const std::string& key) const {
        platform::UserDefaults file(t.preferencesFile());
        const auto data = file.dataForKey(key);
        if (!data)
            return std::nullopt;
        return platform::plist::decode(*data);
    }
    std::optional<std::vector<std::string>> storedHistory() const {
        const auto value = stored(keys::ClipboardContent);
        return value ? DVClipboard::decodeHistory(*value) : std::nullopt;
    }
    // The stored blacklist as absolute URL strings.
    std::optional<std::vector<std::string>> storedBlacklist() const {
        const auto value = stored(keys::ClipboardBlacklistedApplications);
        if (!value)
            return std::nullopt;
        const auto urls = DVClipboard::decodeApplications(*value);
        if (!urls)
            return std::nullopt;
        std::vector<std::string> out;
        for (const auto& url : *urls)
            out.push_back(url.absoluteString());
        return out;
    }
    void storeRaw(const std::string& key, const platform::PlistValue& value) {
        const auto bytes = platform::plist::encodeBinary(value);
        t.platform->defaults->setObject(platform::PlistValue(*bytes), key);
    }

    // Puts data on the clipboard as another program would: one form per (type, bytes).
    static void copy(const std::vector<std::pair<std::string, std::string>>& forms) {
        auto* data = new QMimeData;
        for (const auto& [type, bytes] : forms)
            data->setData(QString::fromStdString(type), QByteArray::fromStdString(bytes));
        QGuiApplication::clipboard()->setMimeData(data);
    }
    static void copyText(const std::string& text) { copy({{"text/plain", text}}); }
    static QStringList formats() {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        return data ? data->formats() : QStringList();
    }
};

inline std::vector<std::string> titles(const std::vector<platform::Url>& urls) {
    std::vector<std::string> out;
    for (const auto& url : urls)
        out.push_back(url.lastPathComponent());
    return out;
}

} // namespace clipboard_tests
