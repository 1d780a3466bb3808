// The list document as the indexing run's list.
#pragma once

#include "app/list_document.h"
#include "index/index_sinks.h"

// Forwards each list call unchanged to a CListDocument. BeginRun and EndRun are not overridden, so
// they stay the base's no-ops.
class CListDocumentSink : public IndexListSink {
public:
    explicit CListDocumentSink(CListDocument& document) : m_document(document) {}
    int iGetLineCount() const override { return m_document.iGetLineCount(); }
    int iGetLineSlot(int line) const override { return m_document.iGetLineSlot(line); }
    int ShowRow(int box, int slot, int line) override { return m_document.ShowRow(box, slot, line); }
    // Overridden so the document gets the whole group in one call, not the base's one ShowRow per
    // slot.
    void AppendRows(int box, const std::vector<int>& rowSlots) override { m_document.AppendRows(box, rowSlots); }
    void DeleteLine(int line) override { m_document.DeleteLine(line); }

private:
    // Held by reference, so the document must outlive this sink.
    CListDocument& m_document;
};
