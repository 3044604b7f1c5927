#pragma once

#include "report_engine/ReportContext.h"

#include <QString>

#include <optional>

namespace vorlan {

class OrderEditor;

// The printed forms of the order window, from the project file "DizudRep.rav": the customer's
// order form "Sakaz_F1" (tab "ЗАКАЗ") and the workshop's material list "SakazM_F5" (the other
// tabs), built from the order as the window shows it, saved or not: the header's current
// values and the stored lines. Also the module's additional information text that ends every
// order form.
//
// Data sets: "RvDSSakaz" the product lines (F1: ID, idProd, kod, name, a_param, b_param, kolvo,
// cena, summa, NameDopTovar, SumUstanov, Ogr; F5: ID, kod, name, a_param, b_param, kolvo, Ogr;
// Ogr is the rules the line was written against, "; " between them, empty for none) and, for
// F5, "RvDSSlave" their materials (id_poduct_str, kod, name, kolvo, EdIzm) linked under the
// lines by id_poduct_str = ID; a material whose goods item was deleted is named kDeletedGoods.
class OrderPrintout
{
public:
    // The initial text of TfrmMemoTXT, four lines, shown while no text is stored.
    static const QString kInitialInfoText;
    // What the window shows when the additional information cannot be written.
    static const QString kWriteFailedText; // "Ошибка при записи данных в БД!"
    // The name the material list gives a material whose goods item was deleted.
    static const QString kDeletedGoods; // "(товар удален)"

    OrderPrintout(const OrderEditor &document, const ReportContext &context);

    ReportData orderForm();    // "Sakaz_F1"
    ReportData materialList(); // "SakazM_F5"
    // btnPrintClick: page 0 ("ЗАКАЗ") the order form, any other tab the material list.
    ReportData forTab(int page);

    // btnHELPClick: the stored text (t_PIn1GzPARAM, NumParam 1), or the initial text.
    static QString additionalInfo(Connection &db);
    // The stored text, when there is one.
    static std::optional<QString> storedAdditionalInfo(Connection &db);
    // Writes the text as the row NumParam 1 (inserted or updated) in one transaction; a
    // database error is thrown with nothing written (the window shows kWriteFailedText).
    static void saveAdditionalInfo(Connection &db, const QString &text);

private:
    const OrderEditor &m_doc;
    ReportContext m_context;
};

} // namespace vorlan
