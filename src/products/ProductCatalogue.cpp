#include "ProductCatalogue.h"

#include "data/DataServices.h"
#include "platform/Prompter.h"

namespace vorlan {

ProductCatalogue::ProductCatalogue(DataServices &services, Prompter &prompter)
    : m_services(services)
    , m_db(services.connection())
    , m_prompter(prompter)
{
}

void ProductCatalogue::OpenSpr(int kind)
{
    m_kind = kind;
    if (kind == KindSchemes) {
        m_table = QStringLiteral("t_PIn1_MF");
        m_listSql = QStringLiteral("SELECT ID, name, koment FROM ") + m_table + QStringLiteral(" ")
                    + QStringLiteral("WHERE type_mf=0 ") + QStringLiteral("ORDER BY Name;");
        m_columns = {{QStringLiteral("ID"), QString(), 0, true},
                     {QStringLiteral("name"), QStringLiteral("Наименование"), 100},
                     {QStringLiteral("koment"), QStringLiteral("Комментарий"), 100}};
        m_caption = QStringLiteral("Справочник: МУЛЬТИФАКТУРА");
        return;
    }
    m_table = QStringLiteral("t_PIn1Product");
    m_listSql = QStringLiteral("SELECT ID, Kod, CASE WHEN typeG=0 THEN 'В' ELSE 'Г' END as TG, "
                               "Name, koment FROM ")
                + m_table + QStringLiteral(" ") + QStringLiteral("ORDER BY typeG, Name;");
    m_columns = {{QStringLiteral("ID"), QString(), 0, true},
                 {QStringLiteral("Kod"), QStringLiteral("Код"), 15},
                 {QStringLiteral("TG"), QStringLiteral("Тип"), 4},
                 {QStringLiteral("Name"), QStringLiteral("Наименование"), 40},
                 {QStringLiteral("koment"), QStringLiteral("Комментарий"), 100}};
    m_caption = QStringLiteral("Справочник: ЖАЛЮЗИ");
}

RowList ProductCatalogue::load()
{
    return loadRows(m_db, m_listSql);
}

int ProductCatalogue::countOrderLines(qint64 id)
{
    Query q = m_db.query(QStringLiteral("SELECT ID, id_doc FROM t_PIn1GzZakTpro WHERE id_product=")
                         + QString::number(id) + QStringLiteral(" ")
                         + QStringLiteral("GROUP BY ID, id_doc;"));
    q.exec();
    int count = 0;
    while (q.next())
        ++count;
    return count;
}

bool ProductCatalogue::DeleteElement(qint64 id, const QString &name)
{
    if (!m_prompter.confirm(QStringLiteral("Хотите действительно удалить элемент?")))
        return false;
    const int count = m_kind == KindProducts ? countOrderLines(id) : 0;
    if (count > 0 || m_services.IsBlocked(LockCatalogueElement, m_kind, id)) {
        m_prompter.info(QStringLiteral("Имеются ссылки на элемент или он используется! (")
                        + QString::number(count) + QStringLiteral(")") + QStringLiteral("\r")
                        + QStringLiteral("Удаление запрещено!"));
        return false;
    }
    // The entry records the attempt; it is written before the deletion and stays.
    m_services.LogUserAction(500 + m_kind, id,
                             (QStringLiteral("Удален элемент справочника: ") + name).left(255),
                             QString());
    try {
        Transaction tx(m_db);
        const QString rows = m_kind == KindProducts
                                 ? QStringLiteral("DELETE FROM t_PIn1ProductTab WHERE id_product=")
                                 : QStringLiteral("DELETE FROM t_PIn1_MF_Tab WHERE id_MF=");
        m_db.query(rows + QString::number(id) + QStringLiteral(";")).exec();
        m_db.query(QStringLiteral("DELETE FROM ") + m_table + QStringLiteral(" ")
                   + QStringLiteral("WHERE ID=") + QString::number(id) + QStringLiteral(";"))
            .exec();
        tx.commit();
    } catch (const DbError &) {
        m_prompter.info(QStringLiteral("Ошибка при удалении элемента!"));
        return false;
    }
    return true;
}

qint64 ProductCatalogue::CopyElement(qint64 id)
{
    if (m_kind != KindProducts)
        return 0;
    if (!m_prompter.confirm(QStringLiteral("Хотите действительно скопировать элемент?")))
        return 0;
    // All three steps or none: a failed step rolls the copy back and says which step failed.
    QString failure;
    qint64 copyId = 0;
    try {
        Transaction tx(m_db);
        const qint64 code = m_services.NextProductCode();
        failure = QStringLiteral("Ошибка при копировании! Код: 001");
        Query header = m_db.insertQuery(
            QStringLiteral("INSERT INTO t_PIn1Product ")
            + QStringLiteral("(Kod, Name, koment, typeG, id_sv1, id_sv2, name_sv1, name_sv2, "
                             "fCena, roundCena, id_edIzm, u1_z1, u1_z2, u1_cena, u1_usl)")
            + QStringLiteral(" ") + QStringLiteral("SELECT ") + QString::number(code)
            + QStringLiteral(" as Kod, (:pPrefix || Name) as Name, ")
            + QStringLiteral("koment, typeG, id_sv1, id_sv2, name_sv1, name_sv2, fCena, "
                             "roundCena, ")
            + QStringLiteral("id_edIzm, u1_z1, u1_z2, u1_cena, u1_usl ")
            + QStringLiteral("FROM t_PIn1Product ") + QStringLiteral("WHERE ID=")
            + QString::number(id) + QStringLiteral(";"));
        header.bindText(QStringLiteral(":pPrefix"), QStringLiteral("Копия "));
        copyId = header.execInsert();
        failure = QStringLiteral("Ошибка при переносе шапки элемента справочника!");
        // An insert that copied nothing (the source row is gone) gives no usable ID.
        if (copyId <= 0 || (m_db.dialect().isSQLite() && header.rowsAffected() < 1))
            throw DbError(failure);
        failure = QStringLiteral("Ошибка при переносе табличной части!");
        m_db.query(QStringLiteral("INSERT INTO t_PIn1ProductTab ")
                   + QStringLiteral("(id_product, numPP, id_tovar, bukva, kolvoSTR, tochnost)")
                   + QStringLiteral(" ") + QStringLiteral("SELECT ") + QString::number(copyId)
                   + QStringLiteral(" as id_product, ")
                   + QStringLiteral("numPP, id_tovar, bukva, kolvoSTR, tochnost ")
                   + QStringLiteral("FROM t_PIn1ProductTab ") + QStringLiteral("WHERE id_product=")
                   + QString::number(id) + QStringLiteral(";"))
            .exec();
        failure = QStringLiteral("Ошибка при переносе табличной части доп. условий!");
        m_db.query(QStringLiteral("INSERT INTO t_PIn1DUSpr ")
                   + QStringLiteral("(id_product, id_du, show_one)") + QStringLiteral(" ")
                   + QStringLiteral("SELECT ") + QString::number(copyId)
                   + QStringLiteral(" as id_product, id_du, show_one ")
                   + QStringLiteral("FROM t_PIn1DUSpr ") + QStringLiteral("WHERE id_product=")
                   + QString::number(id) + QStringLiteral(";"))
            .exec();
        tx.commit();
    } catch (const DbError &) {
        m_prompter.info(failure.isEmpty() ? QStringLiteral("Ошибка при копировании! Код: 001")
                                          : failure);
        return 0;
    }
    return copyId;
}

} // namespace vorlan
