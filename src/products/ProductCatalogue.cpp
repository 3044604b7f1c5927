/*
 * Serves the catalogue window for two kinds of elements. OpenSpr picks the table, list query,
 * columns and caption for schemes or products, and load, DeleteElement and CopyElement then work
 * on that choice, so OpenSpr must be called first. load adds a text summary of each product's size
 * bounds to its rows. DeleteElement runs its reference check, lock check, log entry and deletions
 * in one transaction and shows its refusals after that transaction. CopyElement copies a product's
 * header, composition rows, condition links and restrictions in one transaction and returns the
 * new ID, or 0.
 */
#include "products/ProductCatalogue.h"
#include "products/Restrictions.h"

#include "data/CatalogueUses.h"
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
    // Only KindSchemes selects the scheme table, limited to rows with type_mf 0. Any other kind
    // gets the product settings below.
    if (kind == KindSchemes) {
        m_table = QStringLiteral("t_PIn1_MF");
        // The code tells two schemes of one name apart (a copy saved as new, say).
        m_listSql = QStringLiteral("SELECT ID, kod, name, koment FROM ") + m_table
                    + QStringLiteral(" ") + QStringLiteral("WHERE type_mf=0 ")
                    + QStringLiteral("ORDER BY Name, kod, ID;");
        m_columns = {{QStringLiteral("ID"), QString(), 0, true},
                     {QStringLiteral("kod"), QStringLiteral("Код"), 15},
                     {QStringLiteral("name"), QStringLiteral("Наименование"), 100},
                     {QStringLiteral("koment"), QStringLiteral("Комментарий"), 100}};
        m_caption = QStringLiteral("Справочник: МУЛЬТИФАКТУРА");
        return;
    }
    m_table = QStringLiteral("t_PIn1Product");
    // The product's size bounds come along; load() turns them into the column "Ограничения".
    m_listSql = QStringLiteral(
        "SELECT T.ID, T.Kod, CASE WHEN T.typeG=0 THEN 'В' ELSE 'Г' END as TG, T.Name, T.koment, "
        "O.min_a, O.max_a, O.min_b, O.max_b, O.min_s, O.max_s FROM t_PIn1Product T LEFT JOIN "
        "t_PIn1ProductOgr O ON (O.id_product=T.ID) ORDER BY T.typeG, T.Name, T.ID;");
    // Ogr is not a column of the query. load appends it as the last field of each row, and it is
    // listed here by name in its display place.
    m_columns = {{QStringLiteral("ID"), QString(), 0, true},
                 {QStringLiteral("Kod"), QStringLiteral("Код"), 15},
                 {QStringLiteral("TG"), QStringLiteral("Тип"), 4},
                 {QStringLiteral("Name"), QStringLiteral("Наименование"), 40},
                 {QStringLiteral("Ogr"), QStringLiteral("Ограничения"), 30},
                 {QStringLiteral("koment"), QStringLiteral("Комментарий"), 100}};
    m_caption = QStringLiteral("Справочник: ЖАЛЮЗИ");
}

RowList ProductCatalogue::load()
{
    // The LEFT JOIN keeps products that have no restrictions row, and such products get NULL in
    // all six bound fields.
    RowList rows = loadRows(m_db, m_listSql);
    if (m_kind != KindProducts)
        return rows;
    // The field name is added once, and the loop gives every row exactly one more value, so each
    // row stays as long as the field list.
    rows.fields << QStringLiteral("Ogr");
    const auto bound = [&](int row, const char *field) -> std::optional<double> {
        const QVariant v = rows.value(row, QString::fromLatin1(field));
        // A NULL bound stays unset rather than becoming 0, so a missing bound is not read as a
        // bound of zero.
        return v.isNull() ? std::nullopt : std::optional<double>(v.toDouble());
    };
    for (int row = 0; row < rows.count(); ++row) {
        SizeBounds b;
        b.minA = bound(row, "min_a");
        b.maxA = bound(row, "max_a");
        b.minB = bound(row, "min_b");
        b.maxB = bound(row, "max_b");
        b.minS = bound(row, "min_s");
        b.maxS = bound(row, "max_s");
        rows.rows[row].append(boundsSummary(b));
    }
    return rows;
}

bool ProductCatalogue::DeleteElement(qint64 id, const QString &name)
{
    if (!m_prompter.confirm(QStringLiteral("Хотите действительно удалить элемент?")))
        return false;
    // The reference and lock checks, the log entry and the deletion are one step: nobody can
    // start using or editing the element between the checks and the deletion, and a deletion
    // that fails leaves no entry behind. The messages wait until the step is over.
    const SqlParams params = {{QStringLiteral(":pID"), id}};
    // These are declared outside the try block so that the messages after the transaction can use
    // what it found.
    QList<CatalogueUse> uses;
    bool locked = false;
    try {
        Transaction tx(m_db);
        uses = CatalogueUses(m_db).of(m_kind, id);
        // The lock is checked only when there are no uses. A referenced element is therefore
        // refused for its uses alone.
        locked = uses.isEmpty() && m_services.IsBlocked(LockCatalogueElement, m_kind, id);
        if (uses.isEmpty() && !locked) {
            // The action code is 500 plus the kind, for example 520 for products (kind 20). The
            // text is cut to 255 characters.
            m_services.LogUserAction(
                500 + m_kind, id, (QStringLiteral("Удален элемент справочника: ") + name).left(255),
                QString());
            // The element's table rows are deleted before the element itself.
            const QString rows
                = m_kind == KindProducts
                      ? QStringLiteral("DELETE FROM t_PIn1ProductTab WHERE id_product=:pID;")
                      : QStringLiteral("DELETE FROM t_PIn1_MF_Tab WHERE id_MF=:pID;");
            m_db.query(rows).bindAll(params).exec();
            if (m_kind == KindProducts)
                Restrictions(m_db).forgetProduct(id);
            m_db.query(QStringLiteral("DELETE FROM ") + m_table + QStringLiteral(" WHERE ID=:pID;"))
                .bindAll(params)
                .exec();
            // The commit is reached only on the path where everything was deleted. When uses or a
            // lock were found, the block ends without committing and without any writes.
            tx.commit();
        }
    } catch (const DbError &) {
        // Any database failure in the step ends here with one general message, and the uses and
        // lock messages are then not shown.
        m_prompter.info(QStringLiteral("Ошибка при удалении элемента!"));
        return false;
    }
    if (!uses.isEmpty()) {
        m_prompter.info(CatalogueUses::refusal(m_kind, uses));
        return false;
    }
    if (locked) {
        // Open in an editor: no order line uses it, hence the count 0.
        m_prompter.info(QStringLiteral("Имеются ссылки на элемент или он используется! (0)")
                        + QStringLiteral("\r") + QStringLiteral("Удаление запрещено!"));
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
    QString failure = QStringLiteral("Ошибка при копировании! Код: 001");
    qint64 copyId = 0;
    try {
        Transaction tx(m_db);
        const qint64 code = m_services.NextProductCode();
        Query header = m_db.insertQuery(
            QStringLiteral("INSERT INTO t_PIn1Product ")
            + QStringLiteral("(Kod, Name, koment, typeG, id_sv1, id_sv2, name_sv1, name_sv2, "
                             "fCena, roundCena, id_edIzm, u1_z1, u1_z2, u1_cena, u1_usl)")
            + QStringLiteral(" ")
            + QStringLiteral("SELECT :pKod as Kod, (:pPrefix || Name) as Name, ")
            + QStringLiteral("koment, typeG, id_sv1, id_sv2, name_sv1, name_sv2, fCena, "
                             "roundCena, ")
            + QStringLiteral("id_edIzm, u1_z1, u1_z2, u1_cena, u1_usl ")
            + QStringLiteral("FROM t_PIn1Product ") + QStringLiteral("WHERE ID=:pID;"));
        header.bindAll({{QStringLiteral(":pKod"), code},
                        {QStringLiteral(":pPrefix"), QStringLiteral("Копия ")},
                        {QStringLiteral(":pID"), id}});
        // The copy gets the next product code, and its name is the source name with "Копия " in
        // front.
        copyId = header.execInsert();
        // An insert that copied nothing (the source row is gone) gives no ID.
        failure = QStringLiteral("Ошибка при переносе шапки элемента справочника!");
        // This throw goes to the same catch block as database errors, with the header message.
        if (copyId <= 0)
            throw DbError(failure);
        const SqlParams ids = {{QStringLiteral(":pCopyID"), copyId}, {QStringLiteral(":pID"), id}};
        failure = QStringLiteral("Ошибка при переносе табличной части!");
        m_db.query(QStringLiteral("INSERT INTO t_PIn1ProductTab ")
                   + QStringLiteral("(id_product, numPP, id_tovar, bukva, kolvoSTR, tochnost)")
                   + QStringLiteral(" ") + QStringLiteral("SELECT :pCopyID as id_product, ")
                   + QStringLiteral("numPP, id_tovar, bukva, kolvoSTR, tochnost ")
                   + QStringLiteral("FROM t_PIn1ProductTab ")
                   + QStringLiteral("WHERE id_product=:pID;"))
            .bindAll(ids)
            .exec();
        failure = QStringLiteral("Ошибка при переносе табличной части доп. условий!");
        m_db.query(QStringLiteral("INSERT INTO t_PIn1DUSpr ")
                   + QStringLiteral("(id_product, id_du, show_one)") + QStringLiteral(" ")
                   + QStringLiteral("SELECT :pCopyID as id_product, id_du, show_one ")
                   + QStringLiteral("FROM t_PIn1DUSpr ") + QStringLiteral("WHERE id_product=:pID;"))
            .bindAll(ids)
            .exec();
        // Restrictions are read from the source and saved for the copy. A failure here is reported
        // with the condition-links text, because failure was last set for that step.
        Restrictions restrictions(m_db);
        restrictions.saveProduct(copyId, restrictions.product(id));
        tx.commit();
    } catch (const DbError &) {
        m_prompter.info(failure);
        return 0;
    }
    // The result is 0 for a non-product kind, a declined question or any failed step.
    return copyId;
}

} // namespace vorlan
