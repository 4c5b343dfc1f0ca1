// Records the coding layer must refuse at compile time. Built one case at a time by the
// compile_fail tests (tests/CMakeLists.txt), each expecting its own error; without a
// case the file compiles.

#include "json/Coding.h"

namespace fail {

struct Widget
{
};

#if defined(CASE_UNDESCRIBED_FIELD)
struct Record
{
    QString a;
    bool b = false; // not listed
};
BOOST_DESCRIBE_STRUCT(Record, (), (a))
#elif defined(CASE_UNDESCRIBED_CLASS_FIELD)
class Base
{
public:
    virtual ~Base() = default;
    QString id;
    BOOST_DESCRIBE_CLASS(Base, (), (id), (), ())
};
class Record : public Base
{
public:
    QString title;
    qint64 size = 0; // not listed
    BOOST_DESCRIBE_CLASS(Record, (Base), (title), (), ())
};
#elif defined(CASE_FIELD_WITHOUT_CODING)
struct Record
{
    QString a;
    Widget phone_number;
};
BOOST_DESCRIBE_STRUCT(Record, (), (a, phone_number))
#elif defined(CASE_RENAMED_UNKNOWN_FIELD)
struct Record
{
    QString a;
    static constexpr mivora::RenamedKey codingKeys[] = {{"b", "_b"}};
};
BOOST_DESCRIBE_STRUCT(Record, (), (a))
#elif defined(CASE_TWO_FIELDS_ONE_KEY)
struct Record
{
    QString id;
    QString uid;
    static constexpr mivora::RenamedKey codingKeys[] = {{"uid", "id"}};
};
BOOST_DESCRIBE_STRUCT(Record, (), (id, uid))
#elif defined(CASE_RAW_VALUES_SHARED)
enum class Kind { a, b };
BOOST_DESCRIBE_ENUM(Kind, a, b)
constexpr auto rawValueTable(Kind)
{
    return mivora::rawValues<Kind>({{Kind::a, "b"}});
}
struct Record
{
    Kind kind = Kind::a;
};
BOOST_DESCRIBE_STRUCT(Record, (), (kind))
#else
struct Record
{
    QString a;
    std::optional<bool> b;
};
BOOST_DESCRIBE_STRUCT(Record, (), (a, b))
#endif

} // namespace fail

QByteArray roundTrip(const QByteArray &data)
{
    return mivora::JSONEncoder().encode(mivora::JSONDecoder().decode<fail::Record>(data));
}
