#include "ingredientnotes.h"

#include "data/database.h"
#include "data/valueconv.h"

using namespace Qt::StringLiterals;

namespace pomvale {

IngredientNotes ReadIngredientNotes(Database& database, const QString& name)
{
    ResultSet row = database.RunPreparedQuery(
        u"select 营养分析, 食疗作用, 烹饪指导, 适合人群, 食物相克 from 营养库 where 名称=?"_s, {name});
    row.MoveFirst();
    IngredientNotes notes{ValueToText(row.ReadField(1)), ValueToText(row.ReadField(2)), ValueToText(row.ReadField(3)),
                          ValueToText(row.ReadField(4)), ValueToText(row.ReadField(5))};
    row.CloseResult();
    return notes;
}

} // namespace pomvale
