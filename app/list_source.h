// The list sources of the node list boxes: what a virtual list shows, asked for one item at a
// time. CListSource is the interface (text, bitmap, count, find; indexes and counts 32-bit);
// CNodeListSource and CHotwordListSource read the project's nodes and hotwords from the link
// database, keeping only the last text fetched so that the text and the icon of one item read the
// database once. A failed read sets the link-database problem and shows it at once, or, while the
// list defers failures (as it does while it paints), only remembers it for the list to show.
#pragma once

#include <string>

#include "platform/core/wintypes.h"

class CQvDoc;

class CListSource {
public:
    virtual ~CListSource() = default;
    // A NUL-terminated text that stays valid until the next call.
    virtual LPCSTR GetItemText(LONG index) = 0;
    // The item's bitmap resource id.
    virtual WORD GetItemBitmap(LONG index) = 0;
    // The number of items, -1 on failure.
    virtual LONG GetCount() = 0;
    // The index of the item with text, -1 when there is none.
    virtual LONG FindItem(LPCSTR text) = 0;
    // Forgets the cached item: after a change an index may name another item.
    virtual void Forget() {}

    // While deferring, a failed read is remembered instead of shown.
    void DeferFailures(bool defer) { m_bDefer = defer; }
    // Whether a read failed since the last call.
    bool TakeFailure();

protected:
    // A failed read of the link database on handle.
    void Fail(DWORD handle);

private:
    bool m_bDefer = false;
    bool m_bFailed = false;
};

// Shared by the two sources over the link database: the document, its handle and the cache.
class CLinkListSource : public CListSource {
public:
    explicit CLinkListSource(CQvDoc* document = nullptr) { Bind(document); }
    // Binds the source to document (its link-database handle taken from it) and forgets the cache.
    void Bind(CQvDoc* document);
    LPCSTR GetItemText(LONG index) override;
    void Forget() override { m_lIndex = -1; }
    CQvDoc* Document() const { return m_pDoc; }

protected:
    // Reads the id of item index into buffer (size bytes); FALSE on failure.
    virtual BOOL ReadId(LONG index, LPSTR buffer, int size) = 0;
    bool ProjectOpen() const;

    CQvDoc* m_pDoc = nullptr;
    DWORD m_hLink = 0;
    char m_szText[256] = {};
    LONG m_lIndex = -1;  // the item m_szText holds, -1 when none
};

class CNodeListSource : public CLinkListSource {
public:
    using CLinkListSource::CLinkListSource;
    WORD GetItemBitmap(LONG index) override;
    LONG GetCount() override;
    LONG FindItem(LPCSTR text) override;

protected:
    BOOL ReadId(LONG index, LPSTR buffer, int size) override;
};

class CHotwordListSource : public CLinkListSource {
public:
    using CLinkListSource::CLinkListSource;
    WORD GetItemBitmap(LONG index) override;
    LONG GetCount() override;
    LONG FindItem(LPCSTR text) override;

protected:
    BOOL ReadId(LONG index, LPSTR buffer, int size) override;
};
