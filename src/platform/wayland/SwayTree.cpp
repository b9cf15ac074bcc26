#include "platform/wayland/SwayTree.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <unordered_map>

namespace platform::wayland {

namespace {

// Deeper trees than this are not made by any layout a person builds.
constexpr int maxDepth = 64;

LayoutRect rectOf(const QJsonValue& value) {
    const QJsonObject r = value.toObject();
    return LayoutRect{r.value("x").toInt(), r.value("y").toInt(), r.value("width").toInt(),
                      r.value("height").toInt()};
}

std::optional<std::string> textOf(const QJsonValue& value) {
    if (!value.isString())
        return std::nullopt;
    return value.toString().toStdString();
}

// The children of a container, most recently focused first (its "focus" list), the others after
// them in their own order.
std::vector<QJsonObject> childrenByFocus(const QJsonObject& node) {
    std::vector<QJsonObject> children;
    for (const char* key : {"nodes", "floating_nodes"})
        for (const QJsonValue& child : node.value(key).toArray())
            if (child.isObject())
                children.push_back(child.toObject());
    const QJsonArray focus = node.value("focus").toArray();
    std::unordered_map<double, qsizetype> order;
    for (qsizetype i = 0; i < focus.size(); ++i)
        order.emplace(focus.at(i).toDouble(-2), i);
    std::vector<std::pair<qsizetype, QJsonObject>> ranked;
    ranked.reserve(children.size());
    for (auto& child : children) {
        const auto found = order.find(child.value("id").toDouble(-1));
        ranked.emplace_back(found == order.end() ? focus.size() : found->second, std::move(child));
    }
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    children.clear();
    for (auto& [rank, child] : ranked)
        children.push_back(std::move(child));
    return children;
}

void collect(const QJsonObject& node, bool floating, int depth, std::vector<SwayWindow>& out) {
    if (depth > maxDepth)
        return;
    const QString type = node.value("type").toString();
    floating = floating || type == QLatin1String("floating_con");
    const bool leaf =
        node.value("nodes").toArray().isEmpty() && node.value("floating_nodes").toArray().isEmpty();
    if (leaf && (type == QLatin1String("con") || type == QLatin1String("floating_con"))) {
        SwayWindow window;
        window.id = static_cast<long>(node.value("id").toDouble());
        window.rect = rectOf(node.value("rect"));
        if (node.value("pid").isDouble() && node.value("pid").toInt() > 0)
            window.pid = static_cast<pid_t>(node.value("pid").toInt());
        window.name = textOf(node.value("name"));
        window.appId = textOf(node.value("app_id"));
        if (!window.appId)
            window.appId = textOf(node.value("window_properties").toObject().value("class"));
        window.floating = floating;
        window.fullscreen = node.value("fullscreen_mode").toInt() != 0;
        window.focused = node.value("focused").toBool();
        if (window.id != 0 && window.rect.width > 0 && window.rect.height > 0)
            out.push_back(std::move(window));
        return;
    }
    for (const QJsonObject& child : childrenByFocus(node))
        collect(child, floating, depth + 1, out);
}

} // namespace

long SwayTree::windowAt(int x, int y) const {
    for (int pass = 0; pass < 3; ++pass)
        for (const SwayWindow& w : windows) {
            const int rank = w.fullscreen ? 0 : w.floating ? 1 : 2;
            if (rank == pass && w.rect.contains(x, y))
                return w.id;
        }
    return 0;
}

const SwayWindow* SwayTree::find(long id) const {
    for (const SwayWindow& w : windows)
        if (w.id == id)
            return &w;
    return nullptr;
}

std::optional<SwayTree> parseSwayTree(std::string_view json) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray::fromRawData(json.data(), static_cast<qsizetype>(json.size())), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject root = document.object();
    if (root.value("type").toString() != QLatin1String("root"))
        return std::nullopt;
    SwayTree tree;
    // The outputs holding the focus come first, so their visible workspace leads the list.
    for (const QJsonObject& output : childrenByFocus(root)) {
        const QString name = output.value("name").toString();
        if (output.value("type").toString() != QLatin1String("output") ||
            name.startsWith(QLatin1String("__")) || !output.value("active").toBool(true))
            continue;
        tree.outputs.push_back(SwayOutput{name.toStdString(), rectOf(output.value("rect"))});
        // Only the workspace each output shows is on screen.
        const QString shown = output.value("current_workspace").toString();
        const std::vector<QJsonObject> workspaces = childrenByFocus(output);
        for (const QJsonObject& workspace : workspaces) {
            if (workspace.value("type").toString() != QLatin1String("workspace"))
                continue;
            const bool visible = shown.isEmpty() ? &workspace == &workspaces.front()
                                                 : workspace.value("name").toString() == shown;
            if (visible)
                collect(workspace, false, 0, tree.windows);
        }
    }
    // Sorting outputs back into the compositor's order: the first output listed is the main one.
    std::vector<SwayOutput> ordered;
    for (const QJsonValue& output : root.value("nodes").toArray())
        for (const SwayOutput& o : tree.outputs)
            if (output.toObject().value("name").toString().toStdString() == o.name)
                ordered.push_back(o);
    tree.outputs = std::move(ordered);
    return tree;
}

} // namespace platform::wayland
