#include "platform/wayland/SwayBackground.h"

#include <QColor>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cctype>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::wayland {

namespace {

std::optional<std::uint32_t> parseColor(std::string text) {
    if (!text.empty() && text.front() == '#')
        text.erase(0, 1);
    if (text.size() != 6 && text.size() != 8)
        return std::nullopt;
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    const auto value = static_cast<std::uint32_t>(std::stoul(text, nullptr, 16));
    // Eight digits are RRGGBBAA.
    if (text.size() == 8)
        return (value >> 8) | (value << 24);
    return 0xFF000000u | value;
}

// A file of /proc read whole, at most a page's worth of pages.
std::string readSmall(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text;
    char chunk[4096];
    while (in && text.size() < (1u << 20)) {
        in.read(chunk, sizeof chunk);
        text.append(chunk, static_cast<std::size_t>(in.gcount()));
    }
    return text;
}

std::vector<std::string> splitNul(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\0', start);
        parts.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return parts;
}

Image toImage(const QImage& picture) {
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    Image image;
    image.width = argb.width();
    image.height = argb.height();
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
    for (int y = 0; y < image.height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(argb.constScanLine(y));
        std::copy(row, row + image.width, image.pixels.begin() + std::ptrdiff_t(y) * image.width);
    }
    return image;
}

} // namespace

std::vector<BackgroundSetting> parseSwaybgArguments(const std::vector<std::string>& arguments) {
    std::vector<BackgroundSetting> settings;
    BackgroundSetting* current = nullptr;
    const auto target = [&]() -> BackgroundSetting& {
        if (!current) {
            settings.push_back(BackgroundSetting{"*", {}, {}, {}});
            current = &settings.back();
        }
        return *current;
    };
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& flag = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        const std::string value = hasValue ? arguments[i + 1] : std::string();
        if ((flag == "-o" || flag == "--output") && hasValue) {
            settings.push_back(BackgroundSetting{value, {}, {}, {}});
            current = &settings.back();
        } else if ((flag == "-i" || flag == "--image") && hasValue) {
            target().image = value;
        } else if ((flag == "-m" || flag == "--mode") && hasValue) {
            target().mode = value;
        } else if ((flag == "-c" || flag == "--color") && hasValue) {
            target().color = parseColor(value);
        } else {
            continue;
        }
        ++i;
    }
    return settings;
}

std::optional<BackgroundSetting> backgroundFor(const std::vector<BackgroundSetting>& settings,
                                               const std::string& output) {
    for (const auto& s : settings)
        if (s.output == output)
            return s;
    for (const auto& s : settings)
        if (s.output == "*")
            return s;
    return std::nullopt;
}

std::optional<Image> renderBackground(const BackgroundSetting& setting, int width, int height) {
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        return std::nullopt;
    QImage canvas(width, height, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(QColor::fromRgba(setting.color.value_or(0xFF000000u)));
    const std::string mode = setting.mode.empty() ? "stretch" : setting.mode;
    if (mode == "solid_color") {
        if (!setting.color)
            return std::nullopt;
        return toImage(canvas);
    }
    QImageReader reader(QString::fromStdString(setting.image));
    reader.setAutoTransform(true);
    const QImage picture = reader.read();
    if (picture.isNull())
        return std::nullopt;
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double w = picture.width();
    const double h = picture.height();
    if (mode == "stretch") {
        painter.drawImage(QRectF(0, 0, width, height), picture);
    } else if (mode == "fill" || mode == "fit") {
        const double sx = width / w;
        const double sy = height / h;
        const double scale = mode == "fill" ? std::max(sx, sy) : std::min(sx, sy);
        const QSizeF size(w * scale, h * scale);
        painter.drawImage(
            QRectF(QPointF((width - size.width()) / 2, (height - size.height()) / 2), size),
            picture);
    } else if (mode == "center") {
        painter.drawImage(QPointF((width - w) / 2, (height - h) / 2), picture);
    } else if (mode == "tile") {
        painter.fillRect(QRect(0, 0, width, height), QBrush(picture));
    } else {
        return std::nullopt;
    }
    painter.end();
    return toImage(canvas);
}

std::vector<std::string> swaybgArgumentsFor(const std::string& swaySocket,
                                            const std::string& procRoot) {
    if (swaySocket.empty())
        return {};
    const std::string wanted = "SWAYSOCK=" + swaySocket;
    DIR* dir = opendir(procRoot.c_str());
    if (!dir)
        return {};
    std::vector<std::string> found;
    unsigned long long newest = 0;
    while (dirent* entry = readdir(dir)) {
        const std::string pid = entry->d_name;
        if (pid.empty() || !std::all_of(pid.begin(), pid.end(), ::isdigit))
            continue;
        const std::string base = procRoot + "/" + pid;
        std::string comm = readSmall(base + "/comm");
        if (!comm.empty() && comm.back() == '\n')
            comm.pop_back();
        if (comm != "swaybg")
            continue;
        const auto environment = splitNul(readSmall(base + "/environ"));
        if (std::find(environment.begin(), environment.end(), wanted) == environment.end())
            continue;
        // While sway replaces its swaybg the old one may still be going: the youngest counts.
        const std::string stat = readSmall(base + "/stat");
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream fields(stat.substr(close + 1));
        std::string state;
        fields >> state;
        std::string skipped;
        for (int field = 4; field < 22 && fields; ++field)
            fields >> skipped;
        unsigned long long started = 0;
        fields >> started;
        if (state == "Z" || (!found.empty() && started < newest))
            continue;
        newest = started;
        found = splitNul(readSmall(base + "/cmdline"));
    }
    closedir(dir);
    return found;
}

} // namespace platform::wayland
