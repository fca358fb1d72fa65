#pragma once

// The methods of page Page1_Loading: six ways to fill a drop-down list from the table Load1,
// and the form's custom method FillDropDownFiltered that Example 5 calls.

#include <string>
#include <string_view>

namespace ddl {

class Event;
class Form;
class List;

// Attaches the methods of this page's examples to their objects.
void attachLoadingExamples(Form& form);

// ---- The pushButton methods, one per example ------------------------------------------

void loadFromTable(Form& form, Event& eventInfo);                // Example 1, #BUTTON5
void loadUniqueFromTable(Form& form, Event& eventInfo);          // Example 2, #BUTTON14
void loadUsingDataSource(Form& form, Event& eventInfo);          // Example 3, #BUTTON20
void loadUsingQueryAnswer(Form& form, Event& eventInfo);         // Example 4, #BUTTON25
void loadUsingFilteredQueryAnswer(Form& form, Event& eventInfo); // Example 5, #BUTTON31
void loadDropDownFromDataModel(Form& form, Event& eventInfo);    // Example 6

// ---- The custom method -----------------------------------------------------------------

// Fills `listObj` with the distinct values of `dataFieldName` among the records of `tableName`
// whose `criterionFieldName` equals `criterionValue`, ascending. It sets only the list's data
// source: the caller opens and empties the list when it wants that.
void FillDropDownFiltered(Form& form, List& listObj, std::string tableName, std::string dataFieldName,
                          std::string criterionFieldName, std::string criterionValue);

// ---- The query texts -------------------------------------------------------------------
// Each argument goes into the text unchanged; the query runner reads what it makes of it.

// Example 4's CHECK query on one field of a table (49 characters for "Load1", "Field 1").
std::string checkQueryText(std::string_view myTableName, std::string_view myDataFieldName);

// FillDropDownFiltered's query: a CHECK on the data field and a value on the criterion field
// (60 characters for "Load1", "Field 2", "Field 1", "East").
std::string filteredQueryText(std::string_view tableName, std::string_view dataFieldName,
                              std::string_view criterionFieldName, std::string_view criterionValue);

} // namespace ddl
