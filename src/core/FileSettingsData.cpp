/*
 * Turns the view state of a data file into JSON text and back. Writing emits the members in a
 * fixed order through JsonWriter. Reading fills a default-constructed object from a callback that
 * sees one parsed member at a time, so a member missing from the text keeps its default.
 */
#include "core/FileSettingsData.h"

#include <QString>

#include "core/JsonWriter.h"

namespace {

// Null makes the set absent, which is not the same as an empty array. `out` is written only on
// success, and a repeated id keeps its first place: [3, 5, 3] reads as 3, 5.
bool ReadIdSet(const JsonNode &node, std::optional<QList<int>> &out)
{
    if (node.IsNull()) {
        out.reset();
        return true;
    }
    if (node.type != JsonNode::Type::Array) return false;
    QList<int> ids;
    for (const JsonNode &item : node.items) {
        const auto id = item.ToInt32();
        if (!id) return false;
        if (!ids.contains(*id)) ids.append(*id);
    }
    out = ids;
    return true;
}

void WriteIdSet(JsonWriter &writer, const char *name, const std::optional<QList<int>> &ids)
{
    // Not even the name is written for an absent set. FromJson then leaves the default empty list
    // in place; only an explicit null reads back as absent.
    if (!ids) return;
    writer.WriteName(QString::fromLatin1(name));
    writer.BeginArray();
    for (int id : *ids)
        writer.WriteInt(id);
    writer.EndArray();
}

} // namespace

QByteArray FileSettingsData::ToJson() const
{
    JsonWriter w;
    w.BeginObject();
    WriteIdSet(w, "CollapsedAccountIds", CollapsedAccountIds);
    WriteIdSet(w, "CollapsedEvaluationAccountIds", CollapsedEvaluationAccountIds);
    w.WriteName(QStringLiteral("ShowEvaluationDeltaTotal"));
    w.WriteBool(ShowEvaluationDeltaTotal);
    w.WriteName(QStringLiteral("ShowEvaluationDeltaOwn"));
    w.WriteBool(ShowEvaluationDeltaOwn);
    w.WriteName(QStringLiteral("EvaluationPeriodModeIndex"));
    w.WriteInt(EvaluationPeriodModeIndex);
    w.EndObject();
    return w.ToUtf8();
}

std::optional<FileSettingsData> FileSettingsData::FromJson(const QByteArray &utf8)
{
    FileSettingsData data;
    const bool ok = JsonWriter::ParseMembers(utf8, [&data](const QString &name, const JsonNode &value) {
        if (JsonNode::NameIs(name, QLatin1StringView("CollapsedAccountIds")))
            return ReadIdSet(value, data.CollapsedAccountIds);
        if (JsonNode::NameIs(name, QLatin1StringView("CollapsedEvaluationAccountIds")))
            return ReadIdSet(value, data.CollapsedEvaluationAccountIds);
        if (JsonNode::NameIs(name, QLatin1StringView("ShowEvaluationDeltaTotal")))
            return value.ReadBool(data.ShowEvaluationDeltaTotal);
        if (JsonNode::NameIs(name, QLatin1StringView("ShowEvaluationDeltaOwn")))
            return value.ReadBool(data.ShowEvaluationDeltaOwn);
        if (JsonNode::NameIs(name, QLatin1StringView("EvaluationPeriodModeIndex"))) {
            const auto index = value.ToInt32();
            if (!index) return false;
            data.EvaluationPeriodModeIndex = *index;
        }
        // Names that matched nothing also end here and count as success, so a text with additional
        // members still loads.
        return true;
    });
    if (!ok) return std::nullopt;
    // The evaluation page indexes its mode list with this value.
    if (data.EvaluationPeriodModeIndex < 0 || data.EvaluationPeriodModeIndex > 3)
        data.EvaluationPeriodModeIndex = 0;
    return data;
}
