#include "core/FileSettingsData.h"

#include "core/JsonWriter.h"

#include <QString>

namespace {

bool Is(const QString &name, QLatin1StringView property)
{
    return name.compare(property, Qt::CaseInsensitive) == 0;
}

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

bool ReadBool(const JsonNode &node, bool &out)
{
    if (node.type != JsonNode::Type::Bool) return false;
    out = node.boolValue;
    return true;
}

void WriteIdSet(JsonWriter &writer, const char *name, const std::optional<QList<int>> &ids)
{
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
    const auto root = JsonWriter::Parse(utf8);
    if (!root) return std::nullopt;
    FileSettingsData data;
    if (root->IsNull()) return data;
    if (root->type != JsonNode::Type::Object) return std::nullopt;
    for (size_t i = 0; i < root->memberNames.size(); ++i) {
        const QString &name = root->memberNames[i];
        const JsonNode &value = root->memberValues[i];
        bool ok = true;
        if (Is(name, QLatin1StringView("CollapsedAccountIds"))) {
            ok = ReadIdSet(value, data.CollapsedAccountIds);
        } else if (Is(name, QLatin1StringView("CollapsedEvaluationAccountIds"))) {
            ok = ReadIdSet(value, data.CollapsedEvaluationAccountIds);
        } else if (Is(name, QLatin1StringView("ShowEvaluationDeltaTotal"))) {
            ok = ReadBool(value, data.ShowEvaluationDeltaTotal);
        } else if (Is(name, QLatin1StringView("ShowEvaluationDeltaOwn"))) {
            ok = ReadBool(value, data.ShowEvaluationDeltaOwn);
        } else if (Is(name, QLatin1StringView("EvaluationPeriodModeIndex"))) {
            const auto index = value.ToInt32();
            ok = index.has_value();
            if (ok) data.EvaluationPeriodModeIndex = *index;
        }
        if (!ok) return std::nullopt;
    }
    // The evaluation page indexes its mode list with this value.
    if (data.EvaluationPeriodModeIndex < 0 || data.EvaluationPeriodModeIndex > 3)
        data.EvaluationPeriodModeIndex = 0;
    return data;
}
