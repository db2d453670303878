/*
 * Builds, reads, edits, compares and converts the value that the rest of the client passes around.
 * Scalars sit directly in m_number or m_string, while objects and arrays point to a Container that
 * is not changed once a value holds it. Object builders end in fromMembers with keys already
 * sorted and unique, and the lookups in find depend on that. Keyed readers go through find and
 * then one of the whole-value readers, falling back to an empty result. An edit copies the
 * members, changes the copy and gives this value a new container, so other holders of the old one
 * notice nothing.
 */
#include "JSON.h"

#include "NumberText.h"

#include <QHash>
#include <QSet>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <cmath>

// One of the two fields is filled, according to the owner's m_kind; the other stays empty. Scalars
// have no container at all, so check the kind before following m_container.
struct JSON::Container {
    Members members;       // object: sorted by key, unique keys
    QList<JSON> elements;  // array
};

namespace {

// objectValue returns a reference even for a value that is not an object, so it needs an empty
// list that outlives the call.
const JSON::Members &emptyMembers()
{
    static const JSON::Members empty;
    return empty;
}

const QList<JSON> &emptyElements()
{
    static const QList<JSON> empty;
    return empty;
}

// The largest member count that find scans in order: 8 members are scanned, 9 are searched by
// halves.
constexpr size_t smallObject = 8;

// Plain code unit order, in which "Z" comes before "a". It must agree with the order used wherever
// members are sorted, or the binary searches in find and set would miss keys.
bool keyLess(const JSON::Member &member, QStringView key)
{
    return QStringView(member.first).compare(key) < 0;
}

} // namespace

JSON::JSON(const QString &text) : m_kind(Kind::string), m_string(text) {}
JSON::JSON(QString &&text) : m_kind(Kind::string), m_string(std::move(text)) {}

JSON::JSON(QList<JSON> elements) : m_kind(Kind::array)
{
    // Filled while still mutable, then handed over as a pointer to const, after which no holder
    // can alter it.
    auto container = std::make_shared<Container>();
    container->elements = std::move(elements);
    m_container = std::move(container);
}

JSON::JSON(const QStringList &texts)
{
    QList<JSON> elements;
    elements.reserve(texts.size());
    for (const QString &text : texts)
        elements.append(JSON(text));
    *this = JSON(std::move(elements));
}

// Neither sorts nor checks. The caller must pass strictly ascending keys: otherwise find can miss
// a present key in a larger object, and two objects with the same content can compare unequal.
JSON JSON::fromMembers(Members members)
{
    JSON value;
    value.m_kind = Kind::object;
    auto container = std::make_shared<Container>();
    container->members = std::move(members);
    value.m_container = std::move(container);
    return value;
}

JSON JSON::object(std::initializer_list<Member> pairs)
{
    return object(QList<Member>(pairs));
}

JSON JSON::object(const QList<Member> &pairs)
{
    // Sorted once rather than inserted one by one, so a large object costs n log n.
    Members members;
    members.reserve(pairs.size());
    for (const Member &pair : pairs) {
        // A null is skipped here rather than treated as a removal: the pairs a=1, a=null give {a:
        // 1}. Applying the same pairs through merging would remove a.
        if (!pair.second.isNull())
            members.push_back(pair);
    }
    // Stability keeps repeated keys in the order given, which the next loop relies on: b=1, a=2,
    // b=3 sorts to a=2, b=1, b=3 and folds to a=2, b=3.
    std::stable_sort(members.begin(), members.end(), [](const Member &a, const Member &b) {
        return QStringView(a.first).compare(QStringView(b.first)) < 0;
    });
    // Of a repeated key the last value stays: the last of its run after the stable sort.
    Members unique;
    unique.reserve(members.size());
    for (Member &member : members) {
        if (!unique.empty() && unique.back().first == member.first)
            unique.back().second = std::move(member.second);
        else
            unique.push_back(std::move(member));
    }
    return fromMembers(std::move(unique));
}

JSON JSON::array(std::initializer_list<JSON> elements)
{
    return JSON(QList<JSON>(elements));
}

// ---- readers --------------------------------------------------------------------------

const JSON::Member *JSON::find(QStringView key) const
{
    // This test has to come first, since a scalar's m_container is null.
    if (m_kind != Kind::object)
        return nullptr;
    const Members &members = m_container->members;
    // Most objects hold a handful of keys: lengths compared first read the text of the keys that
    // can match, where a binary search reads the text of several that cannot.
    if (members.size() <= smallObject) {
        for (const Member &member : members) {
            if (member.first.size() == key.size() && QStringView(member.first) == key)
                return &member;
        }
        return nullptr;
    }
    // lower_bound gives the first key that is not less than the wanted one, which may be a larger
    // key or the end, so equality still has to be tested.
    const auto it = std::lower_bound(members.begin(), members.end(), key, keyLess);
    if (it == members.end() || it->first != key)
        return nullptr;
    return &*it;
}

// A missing key and a key stored with null both come back as null; has tells them apart.
JSON JSON::operator[](QStringView key) const
{
    const Member *member = find(key);
    return member ? member->second : JSON();
}

QString JSON::text(QStringView key) const
{
    const Member *member = find(key);
    return member ? member->second.stringValue() : QString();
}

// No value can mean a missing key or a member that does not read as an integer.
std::optional<qint64> JSON::integer(QStringView key) const
{
    const Member *member = find(key);
    return member ? member->second.intValue() : std::nullopt;
}

std::optional<double> JSON::number(QStringView key) const
{
    const Member *member = find(key);
    return member ? member->second.doubleValue() : std::nullopt;
}

bool JSON::flag(QStringView key) const
{
    const Member *member = find(key);
    return member && member->second.boolValue();
}

// Gives an empty object instead of null when the member is missing or of another kind, so the
// result can be read or extended like any object.
JSON JSON::obj(QStringView key) const
{
    const Member *member = find(key);
    if (member && member->second.isObject())
        return member->second;
    return fromMembers({});
}

// Elements that are not objects are dropped, so positions in the result need not match the array:
// [{}, 3, {}] gives two rows.
QList<JSON> JSON::rows(QStringView key) const
{
    const Member *member = find(key);
    QList<JSON> result;
    if (!member || !member->second.isArray())
        return result;
    result.reserve(member->second.arrayValue().size());
    for (const JSON &element : member->second.arrayValue()) {
        if (element.isObject())
            result.append(element);
    }
    return result;
}

// Unlike rows, this keeps one entry per element. Null, objects and arrays become empty texts, so
// positions still match the array.
QStringList JSON::strings(QStringView key) const
{
    const Member *member = find(key);
    QStringList result;
    if (!member || !member->second.isArray())
        return result;
    for (const JSON &element : member->second.arrayValue())
        result.append(element.stringValue());
    return result;
}

bool JSON::has(QStringView key) const
{
    return find(key) != nullptr;
}

// Reads scalars as text. Null, objects and arrays give a null QString, so the result alone does
// not tell them from an empty text.
QString JSON::stringValue() const
{
    switch (m_kind) {
    case Kind::boolean:
        return m_number != 0 ? QStringLiteral("true") : QStringLiteral("false");
    case Kind::number:
        return NumberText::display(m_number);
    case Kind::string:
        return m_string;
    case Kind::object:
    case Kind::array:
    case Kind::null:
        return QString();
    }
    return QString();
}

std::optional<double> JSON::doubleValue() const
{
    if (m_kind == Kind::number)
        return m_number;
    if (m_kind == Kind::string)
        return NumberText::toDouble(m_string);
    return std::nullopt;
}

// Text is tried as a double first, then cut to an integer. The digits are read directly when
// either of those steps yields nothing.
std::optional<qint64> JSON::intValue() const
{
    if (m_kind == Kind::number)
        return NumberText::truncated(m_number);
    if (m_kind != Kind::string)
        return std::nullopt;
    if (const auto x = NumberText::toDouble(m_string)) {
        if (const auto t = NumberText::truncated(*x))
            return t;
    }
    // Decimal integers beyond the double's exact range still read exactly.
    return NumberText::toInt64(m_string);
}

// Text counts as true only when it is exactly "true"; "True" and "1" are false.
bool JSON::boolValue() const
{
    switch (m_kind) {
    case Kind::string:
        return m_string == u"true";
    case Kind::number:
        return m_number != 0; // NaN is not zero
    case Kind::boolean:
        return m_number != 0;
    case Kind::object:
    case Kind::array:
    case Kind::null:
        return false;
    }
    return false;
}

// The reference points into the shared container, so keep a JSON that holds it alive while using
// it. The same goes for arrayValue.
const JSON::Members &JSON::objectValue() const
{
    return m_kind == Kind::object ? m_container->members : emptyMembers();
}

const QList<JSON> &JSON::arrayValue() const
{
    return m_kind == Kind::array ? m_container->elements : emptyElements();
}

// Keys come in sorted order, not in the order in which they were added.
QStringList JSON::keys() const
{
    QStringList result;
    for (const Member &member : objectValue())
        result.append(member.first);
    return result;
}

// Counts object members only. An array gives 0 here; its length is arrayValue().size().
qsizetype JSON::size() const
{
    return m_kind == Kind::object ? qsizetype(m_container->members.size()) : 0;
}

// ---- changing -------------------------------------------------------------------------

void JSON::set(const QString &key, JSON value)
{
    // Works on a copy of the members, because other values may share the container. Each call
    // therefore costs time in proportion to the object's size, even when it changes one key.
    Members members = m_kind == Kind::object ? m_container->members : Members();
    // The same position serves to replace, erase or insert, and inserting there keeps the keys
    // sorted without another sort.
    const auto it = std::lower_bound(members.begin(), members.end(), QStringView(key), keyLess);
    const bool present = it != members.end() && it->first == key;
    // Removing an absent key changes no member, but a value that was not an object still ends up
    // as {}.
    if (value.isNull()) {
        if (present)
            members.erase(it);
    } else if (present) {
        it->second = std::move(value);
    } else {
        members.insert(it, Member(key, std::move(value)));
    }
    *this = fromMembers(std::move(members));
}

void JSON::setIn(const QStringList &path, JSON value)
{
    // An empty path means the value itself, so it is replaced whole. A null given here makes it
    // null.
    if (path.isEmpty()) {
        *this = std::move(value);
        return;
    }
    if (path.size() == 1) {
        set(path.front(), std::move(value));
        return;
    }
    // Takes a copy of the nested value, edits it and writes it back one level up. A scalar in the
    // way is lost: {a: 5} with path a, b and value 1 becomes {a: {b: 1}}. Removing b again leaves
    // {a: {}}, since an empty object is not null.
    JSON inner = (*this)[path.front()];
    inner.setIn(path.mid(1), std::move(value));
    set(path.front(), std::move(inner));
}

// Pairs are applied in order through set, so a later pair wins and a null removes its key. Each
// pair copies all members once.
JSON JSON::merging(const QList<Member> &pairs) const
{
    JSON result = isObject() ? *this : fromMembers({});
    for (const Member &pair : pairs)
        result.set(pair.first, pair.second);
    return result;
}

// Merges one level deep: {a: {x: 1}} merged with {a: {y: 2}} gives {a: {y: 2}}. If other is not an
// object it adds nothing.
JSON JSON::merging(const JSON &other) const
{
    return merging(QList<Member>(other.objectValue().begin(), other.objectValue().end()));
}

// Dropping members keeps the rest in order, so no sort is needed. A value that is not an object
// gives {}.
JSON JSON::removing(const QStringList &keys) const
{
    Members members;
    for (const Member &member : objectValue()) {
        if (!keys.contains(member.first))
            members.push_back(member);
    }
    return fromMembers(std::move(members));
}

// ---- equality and hashing --------------------------------------------------------------

bool operator==(const JSON &a, const JSON &b)
{
    // Kinds must match before contents are compared: true and 1 both hold 1 in m_number, yet they
    // are different values.
    if (a.m_kind != b.m_kind)
        return false;
    switch (a.m_kind) {
    case JSON::Kind::object:
        // Copies share their container, so the pointer test settles them without walking the
        // members.
        return a.m_container == b.m_container || a.m_container->members == b.m_container->members;
    case JSON::Kind::array:
        return a.m_container == b.m_container || a.m_container->elements == b.m_container->elements;
    case JSON::Kind::string:
        return a.m_string == b.m_string;
    case JSON::Kind::number:
    case JSON::Kind::boolean:
        return a.m_number == b.m_number;
    case JSON::Kind::null:
        return true;
    }
    return false;
}

size_t qHash(const JSON &value, size_t seed) noexcept
{
    // Mixing in the kind separates values that hold the same number, such as false and 0, in line
    // with operator==.
    size_t h = qHash(int(value.m_kind), seed);
    switch (value.m_kind) {
    case JSON::Kind::object: {
        // Members are sorted, so an ordered combination is independent of insertion order.
        for (const JSON::Member &member : value.m_container->members)
            h = qHashMulti(h, member.first, qHash(member.second, seed));
        return h;
    }
    case JSON::Kind::array:
        for (const JSON &element : value.m_container->elements)
            h = qHashMulti(h, qHash(element, seed));
        return h;
    case JSON::Kind::string:
        return qHashMulti(h, value.m_string);
    case JSON::Kind::number:
    case JSON::Kind::boolean:
        // +0 and -0 are equal and must hash alike.
        return qHashMulti(h, value.m_number == 0 ? 0.0 : value.m_number);
    case JSON::Kind::null:
        return h;
    }
    return h;
}

// The function `by` runs once per row. An empty text is a key like any other, so of several rows
// that give one only the first stays.
QList<JSON> distinct(const QList<JSON> &rows, const std::function<QString(const JSON &)> &by)
{
    QSet<QString> seen;
    QList<JSON> result;
    for (const JSON &row : rows) {
        const QString key = by(row);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        result.append(row);
    }
    return result;
}

// ---- platform values --------------------------------------------------------------------

JSON JSON::from(const QVariant &value)
{
    // Chosen by the stored type, not by what the variant could convert to. Types not listed become
    // null.
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return JSON(value.toString());
    case QMetaType::Bool:
        return JSON(value.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        // Integers pass through a double, so large ones can be rounded: 9007199254740993 becomes
        // 9007199254740992.
        return JSON(value.toDouble());
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        QList<JSON> elements;
        for (const QVariant &element : value.toList())
            elements.append(from(element));
        return JSON(std::move(elements));
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        Members members;
        members.reserve(map.size());
        for (auto it = map.begin(); it != map.end(); ++it)
            members.emplace_back(it.key(), from(it.value()));
        return fromMembers(std::move(members)); // QMap iterates in key order already
    }
    case QMetaType::QVariantHash: {
        const QVariantHash hash = value.toHash();
        Members members;
        for (auto it = hash.begin(); it != hash.end(); ++it)
            members.emplace_back(it.key(), from(it.value()));
        // A hash iterates in no useful order, and fromMembers needs sorted keys. Its keys are
        // already unique, so there is nothing to fold.
        std::sort(members.begin(), members.end(),
                  [](const Member &a, const Member &b) { return a.first < b.first; });
        return fromMembers(std::move(members));
    }
    case QMetaType::QJsonValue:
        return from(value.value<QJsonValue>().toVariant());
    case QMetaType::QJsonObject:
        return from(value.value<QJsonObject>().toVariantMap());
    case QMetaType::QJsonArray:
        return from(value.value<QJsonArray>().toVariantList());
    case QMetaType::QJsonDocument: {
        const QJsonDocument document = value.value<QJsonDocument>();
        // A document that is not an array is read as an object, so an empty document gives {}
        // rather than null.
        return from(document.isArray() ? QVariant(document.array().toVariantList())
                                       : QVariant(document.object().toVariantMap()));
    }
    default:
        return JSON();
    }
}

QVariant JSON::foundationValue() const
{
    switch (m_kind) {
    case Kind::object: {
        QVariantMap map;
        for (const Member &member : m_container->members)
            map.insert(member.first, member.second.foundationValue());
        return map;
    }
    case Kind::array: {
        QVariantList list;
        for (const JSON &element : m_container->elements)
            list.append(element.foundationValue());
        return list;
    }
    case Kind::string:
        return m_string;
    case Kind::number:
        // Whole numbers below 2^53 in magnitude go out as integers, so 3.0 becomes 3. The bound
        // also keeps the cast within qint64, and infinities and NaN stay doubles.
        if (std::trunc(m_number) == m_number && std::fabs(m_number) < 9007199254740992.0)
            return QVariant(qint64(m_number));
        return QVariant(m_number);
    case Kind::boolean:
        return QVariant(m_number != 0);
    case Kind::null:
        // A variant holding nullptr is valid, unlike a default QVariant, so the key or element
        // stays visibly present. JSON::from turns it back into null.
        return QVariant::fromValue(nullptr);
    }
    return QVariant();
}
