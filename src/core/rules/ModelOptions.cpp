#include "ModelOptions.h"

#include <algorithm>

namespace {

// A rule applies when every condition of its "when" holds for the options; an array lists
// accepted values, anything else is the one expected value (a missing option reads as null).
bool matches(const JSON &rule, const JSON &options)
{
    const JSON conditions = rule.obj(u"when");
    return std::all_of(conditions.objectValue().begin(), conditions.objectValue().end(),
                       [&options](const JSON::Member &condition) {
                           const JSON current = options[condition.first];
                           const JSON &expected = condition.second;
                           if (expected.isArray()) {
                               const QList<JSON> &accepted = expected.arrayValue();
                               return std::find(accepted.begin(), accepted.end(), current)
                                   != accepted.end();
                           }
                           return expected == current;
                       });
}

QList<JSON> matchingRules(const JSON &configuration, const JSON &options)
{
    QList<JSON> result;
    for (const JSON &rule : configuration.rows(u"rules")) {
        if (matches(rule, options))
            result.append(rule);
    }
    return result;
}

// Null entries of the patch remove their key; the others set it.
void applyPatch(JSON &field, const JSON &patch)
{
    for (const JSON::Member &entry : patch.objectValue())
        field.set(entry.first, entry.second);
}

// The choice objects of a field; absent when "options" is not an array (any value is allowed).
std::optional<QList<JSON>> choices(const JSON &field)
{
    if (!field[u"options"].isArray())
        return std::nullopt;
    return field.rows(u"options");
}

bool allows(const QList<JSON> &choices, const JSON &value)
{
    return std::any_of(choices.begin(), choices.end(),
                       [&value](const JSON &choice) { return choice[u"value"] == value; });
}

JSON tightened(const JSON &current, const JSON &override)
{
    const qint64 min = std::max(current.integer(u"min").value_or(0), override.integer(u"min").value_or(0));
    const auto a = current.integer(u"max");
    const auto b = override.integer(u"max");
    qint64 max = 0;
    if (a && b)
        max = std::min(*a, *b);
    else if (a || b)
        max = a ? *a : *b;
    return JSON::object({{QStringLiteral("min"), min}, {QStringLiteral("max"), max}});
}

// One pass of completing the options against the fields as patched under them.
JSON completed(const JSON &configuration, JSON result)
{
    for (const JSON &field : ModelOptions::fields(configuration, result)) {
        const QString key = field.text(u"key");
        const auto allowed = choices(field);
        if (result.has(key) && (!allowed || allows(*allowed, result[key])))
            continue;
        if (field.has(u"default")) {
            // A null default means "no default": a disallowed current value then stays.
            if (!field[u"default"].isNull())
                result.set(key, field[u"default"]);
        } else if (allowed && !allowed->isEmpty() && !allowed->front()[u"value"].isNull()) {
            result.set(key, allowed->front()[u"value"]);
        }
    }
    return result;
}

} // namespace

namespace ModelOptions {

QList<JSON> fields(const JSON &configuration, const JSON &options)
{
    QList<JSON> result = configuration.rows(u"fields");
    for (const JSON &rule : matchingRules(configuration, options)) {
        const JSON patches = rule.obj(u"override").obj(u"fields");
        for (const JSON::Member &patch : patches.objectValue()) {
            if (!patch.second.isObject())
                continue;
            const auto target = std::find_if(result.begin(), result.end(), [&patch](const JSON &field) {
                return field.text(u"key") == patch.first;
            });
            if (target != result.end())
                applyPatch(*target, patch.second);
        }
    }
    return result;
}

JSON defaults(const JSON &configuration, const JSON &current)
{
    JSON result = current.isObject() ? current : JSON::object();
    // Deliberately three passes and no fixpoint: each pass may switch on rules for the next.
    for (int pass = 0; pass < 3; ++pass)
        result = completed(configuration, result);
    return result;
}

std::optional<JSON> invalidField(const JSON &configuration, const JSON &options)
{
    for (const JSON &field : fields(configuration, options)) {
        const QString key = field.text(u"key");
        if (field.flag(u"required") && !options.has(key))
            return field;
        const auto allowed = choices(field);
        if (allowed && !allows(*allowed, options[key]))
            return field;
    }
    return std::nullopt;
}

JSON referenceLimits(const JSON &configuration, const JSON &options)
{
    JSON result = configuration.obj(u"constraints").obj(u"references");
    for (const JSON &rule : matchingRules(configuration, options)) {
        const JSON overrides = rule.obj(u"override").obj(u"constraints").obj(u"references");
        for (const JSON::Member &entry : overrides.objectValue())
            result.set(entry.first, tightened(result.obj(entry.first), entry.second));
    }
    return result;
}

bool visible(const JSON &field)
{
    if (!field.isObject() || !field.has(u"visible"))
        return true;
    return field[u"visible"].boolValue();
}

} // namespace ModelOptions
