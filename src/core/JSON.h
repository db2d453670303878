#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <concepts>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

// The bytes handed to JSON::parse are not one well-formed JSON value.
class JSONParseError final : public std::runtime_error {
public:
    explicit JSONParseError(const std::string &what) : std::runtime_error(what) {}
};

// The one value in which the client holds service data. Immutable and implicitly shared:
// copying is O(1); object members are kept sorted by key (UTF-16 code units), which makes
// lookups a binary search and serialisation a straight walk.
class JSON final {
public:
    enum class Kind : quint8 { object = 0, array = 1, string = 2, number = 3, boolean = 4, null = 5 };
    using Member = std::pair<QString, JSON>;
    using Members = std::vector<Member>;

    JSON() = default;
    JSON(std::nullptr_t) {}
    JSON(const char *text) : JSON(QString::fromUtf8(text)) {}
    JSON(const QString &text);
    JSON(QString &&text);
    template <std::same_as<bool> B>
    JSON(B value) : m_kind(Kind::boolean), m_number(value ? 1 : 0) {}
    template <std::integral I>
        requires(!std::same_as<I, bool>)
    JSON(I value) : m_kind(Kind::number), m_number(static_cast<double>(value)) {}
    template <std::floating_point F>
    JSON(F value) : m_kind(Kind::number), m_number(static_cast<double>(value)) {}
    JSON(QList<JSON> elements);
    JSON(const QStringList &texts);

    // Builders. object() takes the pairs in order, skips null values and keeps the last
    // non-null value of a repeated key.
    static JSON object(std::initializer_list<Member> pairs = {});
    static JSON object(const QList<Member> &pairs);
    static JSON array(std::initializer_list<JSON> elements = {});
    static JSON str(const QString &text) { return JSON(text); }
    static JSON num(qint64 value) { return JSON(value); }
    static JSON list(QList<JSON> elements) { return JSON(std::move(elements)); }
    static JSON list(const QStringList &texts) { return JSON(texts); }

    // Bytes and platform values.
    static JSON parse(const QByteArray &bytes);
    static JSON from(const QVariant &value);
    QVariant foundationValue() const;
    QByteArray serialized() const;
    QString jsonString() const;

    // Keyed readers: forgiving, never fail.
    JSON operator[](QStringView key) const;
    QString text(QStringView key) const;
    QString id() const { return text(u"id"); }
    std::optional<qint64> integer(QStringView key) const;
    std::optional<double> number(QStringView key) const;
    bool flag(QStringView key) const;
    JSON obj(QStringView key) const;
    QList<JSON> rows(QStringView key) const;
    QStringList strings(QStringView key) const;
    bool has(QStringView key) const;

    // Readers of the value itself.
    Kind kind() const { return m_kind; }
    QString stringValue() const;
    std::optional<double> doubleValue() const;
    std::optional<qint64> intValue() const;
    bool boolValue() const;
    const Members &objectValue() const;
    const QList<JSON> &arrayValue() const;
    QStringList keys() const;
    qsizetype size() const;
    bool isObject() const { return m_kind == Kind::object; }
    bool isArray() const { return m_kind == Kind::array; }
    bool isString() const { return m_kind == Kind::string; }
    bool isNumber() const { return m_kind == Kind::number; }
    bool isBool() const { return m_kind == Kind::boolean; }
    bool isNull() const { return m_kind == Kind::null; }

    // Changing. A value that is not an object becomes an empty object first; null removes.
    void set(const QString &key, JSON value);
    // Nested set: setIn({"a", "b"}, 1) on {} gives {a: {b: 1}}; a nested value that ends up
    // null (an empty path element removed) removes its key.
    void setIn(const QStringList &path, JSON value);
    void remove(const QString &key) { set(key, JSON()); }
    JSON merging(std::initializer_list<Member> pairs) const { return merging(QList<Member>(pairs)); }
    JSON merging(const QList<Member> &pairs) const;
    JSON merging(const JSON &other) const;
    JSON removing(const QStringList &keys) const;

    friend bool operator==(const JSON &a, const JSON &b);
    friend bool operator!=(const JSON &a, const JSON &b) { return !(a == b); }
    friend size_t qHash(const JSON &value, size_t seed) noexcept;

private:
    struct Container;
    const Member *find(QStringView key) const;
    static JSON fromMembers(Members members);
    friend class JSONReader;

    Kind m_kind = Kind::null;
    double m_number = 0;
    QString m_string;
    std::shared_ptr<const Container> m_container;
};

inline size_t qHash(const JSON &value) noexcept { return qHash(value, 0); }

// Keeps, for each text produced by `by`, only the first element; order is kept.
QList<JSON> distinct(const QList<JSON> &rows, const std::function<QString(const JSON &)> &by);

Q_DECLARE_METATYPE(JSON)
