/*
 * Maps each Mode value to a list statement, its shown columns and a caption, and keeps them in
 * members so refresh can re-run the statement into the QueryRowsModel. Search and filter both
 * test, case-insensitively, whether the Kod or Name column begins with the text. Filtering reads
 * the whole list, because isShown and firstShown only look at rows already read. The property
 * modes bind :pNumSV from m_propertyNumber. Their add, rename and delete close the model before
 * writing and refresh it afterwards.
 */
#include "catalogues/SelectionList.h"

namespace vorlan {

namespace {
using Column = QueryRowsModel::Column;
const Qt::Alignment kCentre = Qt::AlignCenter;
} // namespace

const QString SelectionList::kDefaultCaption = QStringLiteral("Выбор элемента справочника");

SelectionList::SelectionList(Connection &db, Prompter &prompter)
    : m_db(db)
    , m_prompter(prompter)
{
}

bool SelectionList::setMode(int mode)
{
    QList<Column> columns;
    QString sql, caption;
    // PriceTypes, GoodsProperty and ProductProperty leave the caption empty.
    switch (mode) {
    case Units:
        sql = QStringLiteral("SELECT ID, name, fulname FROM tOKEI;");
        columns = {{"name", "Наим."}, {"fulname", "Полн. наименование"}};
        caption = QStringLiteral("Выбор ед.измерения");
        break;
    case Projects:
        sql = QStringLiteral("SELECT * FROM tProect ORDER BY name;");
        columns = {{"name", "Наименование"}, {"koment", "Информация"}};
        caption = QStringLiteral("Выбор проекта");
        break;
    case PriceTypes:
        sql = QStringLiteral("SELECT * FROM tTypeCena ORDER BY name;");
        columns = {{"name", "Наименование"}};
        break;
    case GoodsProperty:
        sql = QStringLiteral("SELECT * FROM tSVTovar WHERE num_sv=:pNumSV;");
        columns = {{"Name", "Наименование"}};
        break;
    case CashDesks:
        sql = QStringLiteral("SELECT ID, name FROM tKassa;");
        columns = {{"name", "Наименование"}};
        caption = QStringLiteral("Выбор кассы");
        break;
    case Products:
        // TG is 'В' when typeG is 0 and 'Г' otherwise. Rows are sorted by typeG, then by name.
        sql = QStringLiteral("SELECT ID, CASE WHEN typeG=0 THEN 'В' ELSE 'Г' END as TG, Kod, Name "
                             "FROM t_PIn1Product T1 ORDER BY typeG, Name;");
        columns = {{"TG", "Тип", kCentre}, {"Kod", "Код"}, {"Name", "Наименование"}};
        caption = QStringLiteral("Выбор продукции");
        break;
    case ProductProperty:
        sql = QStringLiteral("SELECT * FROM t_PIn1GaluziSv WHERE num_sv=:pNumSV;");
        columns = {{"Name", "Наименование"}};
        break;
    case Schemes:
        sql = QStringLiteral("SELECT ID, kod, name FROM t_PIn1_MF T1 WHERE type_mf=0 "
                             "ORDER BY ID DESC;");
        columns = {{"Kod", "Код"}, {"Name", "Наименование"}};
        caption = QStringLiteral("Выбор мультифактуры");
        break;
    default:
        // An unknown mode returns before any member changes, so the previous list stays open.
        return false;
    }
    m_mode = mode;
    m_sql = sql;
    m_caption = caption;
    // Switching modes always turns the filter off.
    m_filtered = false;
    m_filterText.clear();
    m_rows.setColumns(columns);
    refresh();
    return true;
}

void SelectionList::refresh()
{
    // Before the first successful setMode there is no statement, and nothing is read.
    if (m_sql.isEmpty())
        return;
    Query q = m_db.query(m_sql);
    // Only the property statements contain :pNumSV.
    if (isPropertyMode())
        q.bindInt(QStringLiteral(":pNumSV"), m_propertyNumber);
    q.exec();
    m_rows.open(std::move(q));
    // A filtered list must be read completely again after reopening.
    if (m_filtered)
        m_rows.fetchAll();
}

std::optional<PickedRow> SelectionList::select(int row) const
{
    // The row must already be read and must pass the filter.
    if (row < 0 || row >= m_rows.rowCount() || !isShown(row))
        return std::nullopt;
    // The name column is matched in any case, so Products' "Name" is found too. The name is cut to
    // 250 characters.
    return PickedRow{m_rows.id(row),
                     m_rows.field(row, QStringLiteral("name")).toString().left(250)};
}

QString SelectionList::searchField() const
{
    return m_searchByCode ? QStringLiteral("Kod") : QStringLiteral("Name");
}

bool SelectionList::rowMatches(int row, const QString &text) const
{
    // A case-insensitive prefix test: "ab" matches "Abc".
    return m_rows.field(row, searchField()).toString().startsWith(text, Qt::CaseInsensitive);
}

int SelectionList::findRow(const QString &text, int from)
{
    // Reads further chunks as it goes; -1 once the statement ends without a match.
    for (int r = std::max(from, 0); m_rows.ensureRow(r); ++r)
        if (rowMatches(r, text))
            return r;
    return -1;
}

void SelectionList::setFilter(bool on, const QString &text)
{
    m_filtered = on;
    // Turning the filter off drops its text.
    m_filterText = on ? text : QString();
    // Every row is read, so firstShown and isShown see the whole list.
    if (on)
        m_rows.fetchAll();
}

bool SelectionList::isShown(int row) const
{
    return !m_filtered || rowMatches(row, m_filterText);
}

int SelectionList::firstShown() const
{
    for (int r = 0; r < m_rows.rowCount(); ++r)
        if (isShown(r))
            return r;
    return -1;
}

QString SelectionList::valueTable() const
{
    // Any mode other than GoodsProperty maps to the product table. Callers check isPropertyMode
    // first.
    return m_mode == GoodsProperty ? QStringLiteral("tSVTovar") : QStringLiteral("t_PIn1GaluziSv");
}

bool SelectionList::addValue()
{
    if (!isPropertyMode())
        return false;
    const auto text = m_prompter.input(QStringLiteral("Новое свойство"),
                                       QStringLiteral("Наименование:"), QString());
    // A cancelled prompt or an empty name writes nothing.
    if (!text || text->isEmpty())
        return false;
    // The model's statement is released before the insert. refresh reopens it afterwards.
    m_rows.close();
    Query q = m_db.query(QStringLiteral("INSERT INTO ") + valueTable()
                         + QStringLiteral(" (name, num_sv) VALUES (:pName, :pNumSV);"));
    q.bindText(QStringLiteral(":pName"), *text);
    q.bindInt(QStringLiteral(":pNumSV"), m_propertyNumber);
    q.exec();
    q.finish();
    refresh();
    return true;
}

bool SelectionList::renameValue(int row)
{
    if (!isPropertyMode() || row < 0 || row >= m_rows.rowCount())
        return false;
    // The name and ID are taken before close empties the rows.
    const QString current = m_rows.field(row, QStringLiteral("name")).toString();
    const qint64 id = m_rows.id(row);
    const auto text = m_prompter.input(QStringLiteral("Изменить свойство"),
                                       QStringLiteral("Наименование:"), current);
    // An unchanged name writes nothing.
    if (!text || text->isEmpty() || *text == current)
        return false;
    m_rows.close();
    Query q = m_db.query(QStringLiteral("UPDATE ") + valueTable()
                         + QStringLiteral(" SET name=:pName WHERE ID=:pID;"));
    q.bindText(QStringLiteral(":pName"), *text);
    q.bindInt(QStringLiteral(":pID"), id);
    q.exec();
    q.finish();
    refresh();
    return true;
}

bool SelectionList::deleteValue(int row)
{
    if (!isPropertyMode() || row < 0 || row >= m_rows.rowCount())
        return false;
    const qint64 id = m_rows.id(row);
    if (!m_prompter.confirm(QStringLiteral("Хотите действительно удалить элемент?")))
        return false;
    // Goods items refer to a value through three columns, products through two.
    const QString refs
        = m_mode == GoodsProperty
              ? QStringLiteral(
                  "SELECT ID FROM tTovar WHERE ((id_sv1=:pID) OR (id_sv2=:pID) OR (id_sv3=:pID));")
              : QStringLiteral(
                  "SELECT ID FROM t_PIn1Product WHERE ((id_sv1=:pID) OR (id_sv2=:pID));");
    // The reference check and the delete are one step: no item can take the value between them.
    bool referenced = false;
    {
        Transaction tx(m_db);
        {
            Query q = m_db.query(refs);
            q.bindInt(QStringLiteral(":pID"), id);
            q.exec();
            // Any returned row counts as a reference.
            referenced = q.next();
        }
        if (!referenced) {
            // The model is closed only when the value is actually deleted.
            m_rows.close();
            m_db.query(QStringLiteral("DELETE FROM ") + valueTable()
                       + QStringLiteral(" WHERE ID=:pID;"))
                .bindInt(QStringLiteral(":pID"), id)
                .exec();
            // The commit runs only after the delete; a referenced value leaves the block without
            // one.
            tx.commit();
        }
    }
    if (referenced) {
        m_prompter.info(QStringLiteral("Имеются ссылки на элемент!\rУдаление запрещено!"));
        return false;
    }
    // The model was closed before the delete, so the list is reopened. A refused delete never
    // closed it.
    refresh();
    return true;
}

} // namespace vorlan
