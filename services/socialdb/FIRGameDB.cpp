/*
 * Sends inbox and profile requests to the remote database and turns its answers into listener
 * calls. A request checks the service and the sign-in, builds a path, and hands FIRDatabase a weak
 * reference to whoever will take the answer. For the inbox read and its watch that is the database
 * object itself; for deletes, profile reads and sends it is a new transaction holding the message
 * id, user id or number to report back. A request refused early reports its failure before
 * returning, except a send, which returns 0.
 */
#include "services/socialdb/FIRGameDB.h"

#include <algorithm>

#include "engine/system/VeltraAssert.h"
#include "engine/threads/TaskQueues.h"
#include "services/social/SocialBackend.h"
#include "services/social/SocialPaths.h"
#include "services/socialdb/SocialChecks.h"

namespace {

const char* const kNoInternet = "kFIRGameDB_NoInternetError";
const char* const kNotAuthenticated = "kFIRGameDB_NotAuthenticated";
const char* const kNotConnected = "kFIRGameDB_NotConnected";
const SocialErrorNames kErrors{kNoInternet, kNotAuthenticated, kNotConnected};
const char* const kBadId = "kFIRGameDB_BadId";

// The timestamp stays 0 when the document is no map or has no such entry; neither case counts as a
// failed read.
FIRGameDB_ProfileInfo InfoOf(const Opal::OpalVar& value, const KString& uid)
{
    FIRGameDB_ProfileInfo info;
    info.uid = uid;
    if (const Opal::OpalVarMap* map = value.MapOrNull()) {
        auto it = map->find("timestamp");
        if (it != map->end())
            info.timestamp = Opal::OpalVarToInt64(it->second);
    }
    return info;
}

}  // namespace

// ---- transactions

FIRGameDB_Transaction::FIRGameDB_Transaction(FIRGameDB* owner, Kind kind, const KString& key, int32_t requestNumber)
    : m_owner(owner), m_key(key), m_requestNumber(requestNumber), m_kind(kind)
{}

FIRGameDB_Listener* FIRGameDB_Transaction::Listener() const
{
    // The listener is fetched when the answer comes, not when the request starts, so a SetListener
    // call in between takes effect and a null one drops the report.
    return m_owner != nullptr ? m_owner->GetListener() : nullptr;
}

void FIRGameDB_Transaction::OnWriteSuccess(const KString& path)
{
    (void)path;
    // None of the three kinds starts a plain write, so there is nothing to report, but the flag
    // still lets the purge free the object.
    m_done = true;
}

void FIRGameDB_Transaction::OnWriteFailed(const KString& path, const KString& error)
{
    (void)path, (void)error;
    m_done = true;
}

void FIRGameDB_Transaction::OnAddChildSuccess(const KString& path)
{
    (void)path;
    if (m_kind == kSend)
        if (FIRGameDB_Listener* listener = Listener())
            listener->OnInboxMessageSent(true, m_requestNumber, KString());
    // The flag has to be set last in these answers. The listener may start another request from
    // inside its callback, which purges finished transactions; were this one already marked, it
    // would be destroyed while its own method is running.
    m_done = true;
}

void FIRGameDB_Transaction::OnAddChildFailed(const KString& path, const KString& error)
{
    (void)path;
    if (m_kind == kSend)
        if (FIRGameDB_Listener* listener = Listener())
            listener->OnInboxMessageSent(false, m_requestNumber, error);
    m_done = true;
}

void FIRGameDB_Transaction::OnReadSuccess(const KString& path, Opal::OpalVar value)
{
    (void)path;
    if (m_kind == kReadProfile)
        if (FIRGameDB_Listener* listener = Listener()) {
            // m_key is the id as the caller gave it, so a read of the own profile, asked for with
            // "", is also reported with "" and not with the real user id.
            FIRGameDB_ProfileInfo info = InfoOf(value, m_key);
            listener->OnProfileRead(m_key, true, value, info);
        }
    m_done = true;
}

void FIRGameDB_Transaction::OnReadFailed(const KString& path, const KString& error)
{
    (void)path;
    // On failure the value argument carries the error text as a string, so a listener must look at
    // ok before it treats the value as a profile.
    if (m_kind == kReadProfile)
        if (FIRGameDB_Listener* listener = Listener())
            listener->OnProfileRead(m_key, false, Opal::OpalVar(std::string(error)), FIRGameDB_ProfileInfo());
    m_done = true;
}

void FIRGameDB_Transaction::OnDeleteSuccess(const KString& path)
{
    (void)path;
    if (m_kind == kDelete)
        if (FIRGameDB_Listener* listener = Listener())
            listener->OnInboxMessageRemoved(true, m_key, KString());
    m_done = true;
}

void FIRGameDB_Transaction::OnDeleteFailed(const KString& path, const KString& error)
{
    (void)path;
    if (m_kind == kDelete)
        if (FIRGameDB_Listener* listener = Listener())
            listener->OnInboxMessageRemoved(false, m_key, error);
    m_done = true;
}

// ---- the database

FIRGameDB::~FIRGameDB()
{
    // With the listener cleared first, an answer that arrives during the teardown finds nobody to
    // report to.
    m_listener = nullptr;
    m_transactions.clear();
    m_inboxSubscription.reset();
}

bool FIRGameDB::CheckConnection(KString& error) const
{
    return CheckSocialService(SocialService::Database, kErrors, error);
}

KString FIRGameDB::GetUserId(KString& error) const
{
    return SignedInUserId(kErrors, error);
}

void FIRGameDB::ReportInboxRead(bool ok, Opal::OpalVar value)
{
    // The listener gets a reference to this method's own copy, so it may change the value or move
    // out of it.
    if (m_listener != nullptr)
        m_listener->OnInboxRead(ok, value);
}

void FIRGameDB::ReadInbox()
{
    VELTRA_ASSERT(KSystem::isMainThread(), "the game database is used on the main thread only");
    KString error;
    KString uid;
    // The user id is asked for only after the connection check passes, so the text of the first
    // failure is the one reported.
    if (CheckConnection(error))
        uid = GetUserId(error);
    // An empty id without an error text is also a refusal and is reported as kNotAuthenticated.
    if (uid.empty() || !error.empty()) {
        ReportInboxRead(false, Opal::OpalVar(std::string(error.empty() ? KString(kNotAuthenticated) : error)));
        return;
    }
    const KString path = SocialPaths::UserInbox(uid);
    if (path.empty()) {
        ReportInboxRead(false, Opal::OpalVar(std::string(kBadId)));
        return;
    }
    // Both observer bases have a GetWeak, so the base must be named to pick the interface that
    // takes the answer. Each call reads the whole inbox again.
    FIRDatabase::Read(Opal::IObserver<IFirebaseDBListener>::GetWeak(), path);
    // The watch is started once and then kept. A second one would deliver each child twice and
    // double m_inboxChildCount.
    if (!m_inboxSubscription)
        m_inboxSubscription = FIRDatabase::Listen(Opal::IObserver<IFirebaseValueListener>::GetWeak(), path);
}

void FIRGameDB::DeleteInboxMessage(const KString& messageId)
{
    KString error;
    KString uid;
    if (CheckConnection(error))
        uid = GetUserId(error);
    if (uid.empty() || !error.empty()) {
        if (m_listener != nullptr)
            m_listener->OnInboxMessageRemoved(false, messageId, error.empty() ? KString(kNotAuthenticated) : error);
        return;
    }
    const KString path = SocialPaths::UserInboxMessage(uid, messageId);
    if (path.empty()) {
        if (m_listener != nullptr)
            m_listener->OnInboxMessageRemoved(false, messageId, kBadId);
        return;
    }
    // A delete is recognised by its message id, so the request number is left at 0.
    FIRGameDB_Transaction* transaction = NewTransaction(FIRGameDB_Transaction::kDelete, messageId, 0);
    FIRDatabase::Delete(transaction->GetWeak(), path);
}

void FIRGameDB::ReportProfileFailure(const KString& uid, const KString& error)
{
    if (m_listener != nullptr)
        m_listener->OnProfileRead(uid, false, Opal::OpalVar(std::string(error)), FIRGameDB_ProfileInfo());
}

void FIRGameDB::ReadProfile(const KString& uid)
{
    VELTRA_ASSERT(KSystem::isMainThread(), "the game database is used on the main thread only");
    KString error;
    if (!CheckConnection(error)) {
        ReportProfileFailure(uid, error);
        return;
    }
    // Only the path uses the resolved id. The failure reports and the transaction keep the
    // caller's uid, so the listener can match the answer to its request.
    const KString target = uid.empty() ? GetUserId(error) : uid;
    if (target.empty() || !error.empty()) {
        ReportProfileFailure(uid, error.empty() ? KString(kNotAuthenticated) : error);
        return;
    }
    const KString path = SocialPaths::UserProfile(target);
    if (path.empty()) {
        ReportProfileFailure(uid, kBadId);
        return;
    }
    FIRGameDB_Transaction* transaction = NewTransaction(FIRGameDB_Transaction::kReadProfile, uid, 0);
    FIRDatabase::Read(transaction->GetWeak(), path);
}

int32_t FIRGameDB::SendInboxMessage(const KString& recipientUid, const Opal::OpalVar& message)
{
    VELTRA_ASSERT(KSystem::isMainThread(), "the game database is used on the main thread only");
    KString error;
    // The listener hears nothing of a refused send; the 0 is the only sign and the error text is
    // dropped.
    if (!CheckConnection(error) || recipientUid.empty())
        return 0;
    const KString path = SocialPaths::UserInbox(recipientUid);
    if (path.empty())
        return 0;
    // A number is used up only once all checks have passed: an accepted send gets 1337, a refused
    // one returns 0, and the next accepted one gets 1338.
    const int32_t number = m_nextRequest++;
    FIRGameDB_Transaction* transaction = NewTransaction(FIRGameDB_Transaction::kSend, KString(), number);
    // If the back end answers inside this call, OnInboxMessageSent arrives with a number the
    // caller has not received yet.
    FIRDatabase::AddChild(transaction->GetWeak(), path, message);
    return number;
}

FIRGameDB_Transaction* FIRGameDB::NewTransaction(FIRGameDB_Transaction::Kind kind, const KString& key, int32_t number)
{
    // Purging comes before the new entry is added. With three transactions of which two are done,
    // one is left and the list ends up with two.
    PurgeTransactions();
    m_transactions.push_back(std::make_unique<FIRGameDB_Transaction>(this, kind, key, number));
    // The pointer stays valid when the vector grows or is purged, because only the owning pointers
    // move, not the transactions.
    return m_transactions.back().get();
}

void FIRGameDB::PurgeTransactions()
{
    std::erase_if(m_transactions, [](const std::unique_ptr<FIRGameDB_Transaction>& t) { return t->IsDone(); });
}

void FIRGameDB::OnWriteSuccess(const KString& path)
{
    (void)path;
    if (m_listener != nullptr)
        m_listener->OnWriteResult(true, KString());
}

void FIRGameDB::OnWriteFailed(const KString& path, const KString& error)
{
    (void)path;
    if (m_listener != nullptr)
        m_listener->OnWriteResult(false, error);
}

void FIRGameDB::OnReadSuccess(const KString& path, Opal::OpalVar value)
{
    (void)path;
    ReportInboxRead(true, std::move(value));
}

void FIRGameDB::OnReadFailed(const KString& path, const KString& error)
{
    (void)path;
    ReportInboxRead(false, Opal::OpalVar(std::string(error)));
}

// DeleteInboxMessage is not answered here but through its transaction, as OnInboxMessageRemoved.
void FIRGameDB::OnDeleteSuccess(const KString& path)
{
    (void)path;
    if (m_listener != nullptr)
        m_listener->OnDeleteResult(true, KString());
}

void FIRGameDB::OnDeleteFailed(const KString& path, const KString& error)
{
    (void)path;
    if (m_listener != nullptr)
        m_listener->OnDeleteResult(false, error);
}

void FIRGameDB::OnChildAdded(const KString& path, const KString& previous, Opal::OpalVar value)
{
    (void)path, (void)previous, (void)value;
    // This is a running count of the watch's reports, not a size read from the database.
    ++m_inboxChildCount;
    if (m_listener != nullptr)
        m_listener->OnInboxChanged(m_inboxChildCount);
}

void FIRGameDB::OnChildRemoved(const KString& path, const KString& previous)
{
    (void)path, (void)previous;
    // A removal lowers the count without a listener call: after three additions reported as 1, 2
    // and 3, a removal leaves 2, and the next addition reports 3.
    --m_inboxChildCount;
}
