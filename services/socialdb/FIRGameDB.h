#pragma once

// The game's requests to the remote user database under "users/<uid>": read
// (and keep watching) the signed-in player's inbox, delete one of its
// messages, read a user's profile, send a message into another user's inbox.
// Every answer goes to one FIRGameDB_Listener; requests that must remember
// what they were for are answered through a transaction that the database
// keeps until its next request (never deleted inside its own answer, since
// a back end may answer inside the call). Ids from outside are checked by
// SocialPaths before they become paths. With this platform's back end every
// request stops at the sign-in check ("kFIRGameDB_NotAuthenticated").
// Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/system/KString.h"
#include "services/social/SocialListeners.h"
#include "sources/opal/var/OpalVar.h"

struct FIRGameDB_ProfileInfo {
    int64_t timestamp = 0;
    KString uid;
};

class FIRGameDB_Listener {
public:
    virtual void OnProfileRead(const KString& uid, bool ok, Opal::OpalVar value, FIRGameDB_ProfileInfo info)
    {
        (void)uid, (void)ok, (void)value, (void)info;
    }
    virtual void OnWriteResult(bool ok, const KString& error) { (void)ok, (void)error; }
    virtual void OnDeleteResult(bool ok, const KString& error) { (void)ok, (void)error; }
    virtual void OnHighscoreWritten(bool ok, const KString& error) { (void)ok, (void)error; }
    virtual void OnHighscoreRead(bool ok, int32_t score, const KString& error) { (void)ok, (void)score, (void)error; }
    virtual void OnInboxChanged(int32_t childCount) { (void)childCount; }
    virtual void OnInboxRead(bool ok, Opal::OpalVar& value) { (void)ok, (void)value; }
    virtual void OnInboxMessageRemoved(bool ok, const KString& messageId, const KString& error)
    {
        (void)ok, (void)messageId, (void)error;
    }
    virtual void OnInboxMessageSent(bool ok, int32_t requestNumber, const KString& error)
    {
        (void)ok, (void)requestNumber, (void)error;
    }

protected:
    ~FIRGameDB_Listener() = default;
};

class FIRGameDB;

// The listener of one request; see FIRGameDB.
class FIRGameDB_Transaction : public Opal::IObserver<IFirebaseDBListener> {
public:
    enum Kind { kSend = 0, kDelete = 1, kReadProfile = 2 };

    FIRGameDB_Transaction(FIRGameDB* owner, Kind kind, const KString& key, int32_t requestNumber);

    bool IsDone() const { return m_done; }

    void OnWriteSuccess(const KString& path) override;
    void OnWriteFailed(const KString& path, const KString& error) override;
    void OnAddChildSuccess(const KString& path) override;
    void OnAddChildFailed(const KString& path, const KString& error) override;
    void OnReadSuccess(const KString& path, Opal::OpalVar value) override;
    void OnReadFailed(const KString& path, const KString& error) override;
    void OnDeleteSuccess(const KString& path) override;
    void OnDeleteFailed(const KString& path, const KString& error) override;

private:
    FIRGameDB_Listener* Listener() const;

    FIRGameDB* m_owner;
    KString m_key;
    int32_t m_requestNumber;
    bool m_done = false;
    Kind m_kind;
};

class FIRGameDB : public Opal::IObserver<IFirebaseDBListener>, public Opal::IObserver<IFirebaseValueListener> {
public:
    static constexpr int32_t kFirstRequestNumber = 1337;

    FIRGameDB() = default;
    ~FIRGameDB() override;

    // Borrowed; reports are dropped while none is set.
    void SetListener(FIRGameDB_Listener* listener) { m_listener = listener; }
    FIRGameDB_Listener* GetListener() const { return m_listener; }

    void ReadInbox();
    void DeleteInboxMessage(const KString& messageId);
    // "" reads the signed-in user's own profile.
    void ReadProfile(const KString& uid);
    // The request number (1337, 1338, ...), or 0 when nothing was sent.
    int32_t SendInboxMessage(const KString& recipientUid, const Opal::OpalVar& message);

    [[nodiscard]] bool CheckConnection(KString& error) const;
    KString GetUserId(KString& error) const;

    int32_t GetInboxChildCount() const { return m_inboxChildCount; }
    std::size_t GetTransactionCount() const { return m_transactions.size(); }

    // --- answers of the inbox read
    void OnWriteSuccess(const KString& path) override;
    void OnWriteFailed(const KString& path, const KString& error) override;
    void OnReadSuccess(const KString& path, Opal::OpalVar value) override;
    void OnReadFailed(const KString& path, const KString& error) override;
    void OnDeleteSuccess(const KString& path) override;
    void OnDeleteFailed(const KString& path, const KString& error) override;

    // --- the inbox watch
    void OnChildAdded(const KString& path, const KString& previous, Opal::OpalVar value) override;
    void OnChildRemoved(const KString& path, const KString& previous) override;

private:
    FIRGameDB_Transaction* NewTransaction(FIRGameDB_Transaction::Kind kind, const KString& key, int32_t number);
    void PurgeTransactions();
    void ReportInboxRead(bool ok, Opal::OpalVar value);
    void ReportProfileFailure(const KString& uid, const KString& error);

    FIRGameDB_Listener* m_listener = nullptr;
    std::vector<std::unique_ptr<FIRGameDB_Transaction>> m_transactions;
    int32_t m_nextRequest = kFirstRequestNumber;
    FIRSubscription m_inboxSubscription;
    int32_t m_inboxChildCount = 0;
};
