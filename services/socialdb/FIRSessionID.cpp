/*
 * Runs the session check as a state machine whose entry actions send requests and whose next state
 * is picked by the answers. Entering LOGGING_IN checks the connection and the user, then reads the
 * remote id; the answer is compared with the profile's id and leads to GOOD, DOWNLOADING,
 * COMPARING_ID or INVALID. The answers that move the machine go through FromOutside, which counts
 * nested calls so that a waiting login starts after the outermost one. The checks write their
 * reason to m_lastError before the move to INVALID, because the entry of that state reports it.
 */
#include "services/socialdb/FIRSessionID.h"

#include <ctime>

#include "engine/crypto/KEncoding.h"
#include "engine/system/VeltraAssert.h"
#include "engine/threads/TaskQueues.h"
#include "services/gamedata/PlayerProfile.h"
#include "services/social/SocialBackend.h"
#include "services/social/SocialPaths.h"
#include "services/socialdb/SocialChecks.h"

namespace {

const char* const kPreBoot = "FIR_SESSION_PRE_BOOT";
const char* const kBooting = "FIR_SESSION_BOOTING";
const char* const kLoggingIn = "FIR_SESSION_LOGGING_IN";
const char* const kComparing = "FIR_SESSION_COMPARING_ID";
const char* const kUpdating = "FIR_SESSION_UPDATING_ID";
const char* const kDownloading = "FIR_SESSION_DOWNLOADING";
const char* const kInvalid = "FIR_SESSION_INVALID";
const char* const kGood = "FIR_SESSION_GOOD";

const char* const kBootEvent = "FIR_SESSION_BOOT_EVENT";
const char* const kLoginEvent = "FIR_SESSION_LOGIN_EVENT";
const char* const kLogoutEvent = "FIR_SESSION_LOGOUT_EVENT";

const char* const kNoInternet = "kFIRSessionID_NoInternetError";
const char* const kNotAuthenticated = "kFIRSessionID_NotAuthenticated";
const char* const kNotConnected = "kFIRSessionID_NotConnected";
const SocialErrorNames kErrors{kNoInternet, kNotAuthenticated, kNotConnected};
const char* const kProfileFile = "session.profile";

// Shared by all instances; null means the system clock is used.
int64_t (*g_clock)() = nullptr;

int64_t Now()
{
    return g_clock != nullptr ? g_clock() : static_cast<int64_t>(std::time(nullptr));
}

}  // namespace

FIRSessionID::FIRSessionID()
{
    BuildStateMachine();
}

FIRSessionID::~FIRSessionID()
{
    // The listener goes first, so that nothing that happens while the watch is released can still
    // reach it.
    m_listener = nullptr;
    m_subscription.reset();
}

void FIRSessionID::SetClock(int64_t (*clock)())
{
    g_clock = clock;
}

KString FIRSessionID::MakeSessionId()
{
    const uint64_t seconds = static_cast<uint64_t>(Now());
    uint8_t bytes[8];
    // Shifting puts the lowest byte first whatever the byte order of the machine. With the clock
    // at 1 the bytes are 1, 0, 0, 0, 0, 0, 0, 0 and the id is "AQAAAAAAAAA=".
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<uint8_t>(seconds >> (8 * i));
    return KEncoding::base64Encode(bytes, sizeof bytes);
}

// A back end may answer inside the request that an entry action has just sent, so calls can nest.
// The inner call then brings m_depth from 2 back to 1 and skips the loop; the outer one reaches 0
// and runs the waiting login.
void FIRSessionID::FromOutside(const std::function<void()>& body)
{
    ++m_depth;
    body();
    --m_depth;
    // A login left by an entry action runs now that the machine is idle; it
    // may settle and leave another one, hence the loop.
    while (m_depth == 0 && m_loginAfterTransition) {
        // Cleared before the login runs, so that a login left during this run sets it again and
        // gets another round.
        m_loginAfterTransition = false;
        ++m_depth;
        LoginNow();
        --m_depth;
    }
}

void FIRSessionID::BuildStateMachine()
{
    m_machine.SetLogging(true, true);
    m_machine.SetStartStateName(kPreBoot);
    m_machine.SetEndStateName(kPreBoot);

    Opal::OpalFSMState& preBoot = m_machine.AddState(kPreBoot, nullptr);
    preBoot.GetEventHandler(kBootEvent) = [this] { Go(kLoggingIn); };
    preBoot.GetEventHandler(kLoginEvent) = [this] { Go(kLoggingIn); };

    Opal::OpalFSMState& booting = m_machine.AddState(kBooting, [this] { Go(kLoggingIn); });
    booting.GetEventHandler(kLoginEvent) = [this] { ReportError("Call to LOGIN during BOOT."); };
    booting.GetEventHandler(kLogoutEvent) = [this] { Go(kInvalid); };

    // A logout is the one event handled while the remote id is awaited. A read answer that arrives
    // after it finds the machine in INVALID and is ignored.
    m_machine.AddState(kLoggingIn, [this] { RequestRemoteId(); }).GetEventHandler(kLogoutEvent) = [this] {
        Go(kInvalid);
    };
    m_machine.AddState(kComparing, [this] { FetchProfileCopy(); });
    m_machine.AddState(kUpdating, [this] {
        if (m_loginPending)
            m_loginAfterTransition = true;
    });
    m_machine.AddState(kDownloading, [this] {
        // Reported before the fetch, because a failing storage check moves on to INVALID at once
        // and the listener would otherwise hear the two states in the wrong order.
        ReportState(kDownloading);
        FetchProfileCopy();
    });
    m_machine
        .AddState(kInvalid,
                  [this] {
                      EnterSettled(kInvalid);
                      // This runs even when a waiting login holds back the state report, so the
                      // listener still learns why the check failed.
                      if (!m_lastError.empty() && m_listener != nullptr)
                          m_listener->OnError(this, m_lastError);
                  })
        .GetEventHandler(kLoginEvent) = [this] { Go(kLoggingIn); };
    Opal::OpalFSMState& good = m_machine.AddState(kGood, [this] { EnterSettled(kGood); });
    good.GetEventHandler(kLoginEvent) = [this] { Go(kLoggingIn); };
    good.GetEventHandler(kLogoutEvent) = [this] { Go(kInvalid); };

    // Started last, when the states and their handlers exist.
    m_machine.Start("");
}

// Entry of a state in which a check has ended. With a login waiting, the state is about to be left
// again and is not reported. The login itself must not run here, since LoginNow stops and restarts
// the machine, which is still inside its transition.
void FIRSessionID::EnterSettled(const char* state)
{
    if (m_loginPending)
        m_loginAfterTransition = true;
    else
        ReportState(state);
}

bool FIRSessionID::In(const char* state) const
{
    return KString::compareNoCaseAscii(m_machine.GetCurrentStateName().c_str(), state) == 0;
}

void FIRSessionID::Go(const char* state)
{
    m_machine.GotoState(state);
}

void FIRSessionID::ReportState(const char* state)
{
    if (m_listener != nullptr)
        m_listener->OnStateChanged(this, state);
}

// An empty text replaces the stored error too, but the listener is not called for it.
void FIRSessionID::ReportError(const KString& text)
{
    m_lastError = text;
    if (m_listener != nullptr && !text.empty())
        m_listener->OnError(this, text);
}

void FIRSessionID::SendLoginEvent()
{
    m_machine.SendEvent(kLoginEvent);
}

void FIRSessionID::Login()
{
    VELTRA_ASSERT(KSystem::isMainThread(), "the session check runs on the main thread only");
    FromOutside([this] { LoginNow(); });
}

// Starts a check if the machine is at rest, otherwise notes that one is wanted. Callers hold
// m_depth above 0, so that the answers that arrive meanwhile do not start a login of their own.
void FIRSessionID::LoginNow()
{
    if (In(kPreBoot)) {
        m_loginPending = false;
        SendLoginEvent();
    } else if (In(kGood) || In(kInvalid) || In(kUpdating)) {
        m_machine.Stop();
        m_machine.Start("");
        // Cleared before the event is sent. When the device is offline, the event leads through
        // LOGGING_IN straight to INVALID; a flag still set there would ask for another login, and
        // FromOutside would repeat this without end.
        m_loginPending = false;
        SendLoginEvent();
    } else {
        // EnterSettled picks this up when the running check reaches GOOD or INVALID.
        m_loginPending = true;
    }
}

bool FIRSessionID::CheckConnection(KString& error) const
{
    return CheckSocialService(SocialService::Database, kErrors, error);
}

bool FIRSessionID::CheckStorage(KString& error) const
{
    return CheckSocialService(SocialService::Storage, kErrors, error);
}

KString FIRSessionID::GetUserId(KString& error) const
{
    return SignedInUserId(kErrors, error);
}

// Entry of LOGGING_IN. Each failed check ends in INVALID without sending a request; otherwise the
// machine stays here until OnReadSuccess or OnReadFailed is called.
void FIRSessionID::RequestRemoteId()
{
    if (!CheckConnection(m_lastError)) {
        Go(kInvalid);
        return;
    }
    const KString uid = GetUserId(m_lastError);
    if (uid.empty()) {
        Go(kInvalid);
        return;
    }
    const KString path = SocialPaths::UserSessionId(uid);
    if (path.empty()) {
        m_lastError = kNotAuthenticated;
        Go(kInvalid);
        return;
    }
    FIRDatabase::Read(Opal::IObserver<IFirebaseDBListener>::GetWeak(), path);
    // The watch is made once and kept, so a later login does not add a second one. Its values are
    // ignored until the state is GOOD.
    if (!m_subscription)
        m_subscription = FIRDatabase::Listen(Opal::IObserver<IFirebaseValueListener>::GetWeak(), path);
}

void FIRSessionID::FetchProfileCopy()
{
    if (!CheckStorage(m_lastError)) {
        Go(kInvalid);
        return;
    }
    FIRStorage::Download(Opal::IObserver<IFirebaseStorageListener>::GetWeak(), kProfileFile);
}

// Called when there is no remote id to compare with: the profile's own id is accepted, or a new
// one is made.
void FIRSessionID::AdoptLocalId()
{
    if (PlayerData::GetSessionId().empty()) {
        if (m_listener != nullptr)
            CreateSessionId();
        return;
    }
    // Checked again because time has passed since the read was sent and the player may have gone
    // offline or signed out.
    if (CheckConnection(m_lastError) && !GetUserId(m_lastError).empty())
        Go(kGood);
}

void FIRSessionID::CreateSessionId()
{
    const KString id = MakeSessionId();
    PlayerData::SetSessionId(id);
    // Set before GOOD is entered, so that a listener told of GOOD already gets the new id from
    // GetRemoteId.
    m_remoteId = id;
    Go(kGood);
}

void FIRSessionID::OnReadSuccess(const KString& path, Opal::OpalVar value)
{
    (void)path;
    FromOutside([&] {
        const bool isText = Opal::OpalVarIsString(value);
        const KString local = PlayerData::GetSessionId();
        if (In(kLoggingIn)) {
            // A value that is no text, such as a missing entry, counts as no remote id.
            m_remoteId = isText ? KString(Opal::OpalVarToString(value)) : KString();
            const KString uid = GetUserId(m_lastError);
            if (uid.empty()) {
                Go(kInvalid);
                return;
            }
            if (m_remoteId.empty()) {
                // A profile without an owner is claimed for the signed-in user; an existing owner
                // is left alone.
                if (PlayerData::GetUserId().empty())
                    PlayerData::SetUserId(uid);
                AdoptLocalId();
                return;
            }
            const KString owner = PlayerData::GetUserId();
            // The owner is tested before the ids, so a profile of another user does not pass as
            // GOOD even if its session id equals the remote one.
            if (!owner.empty() && owner != uid) {
                if (m_listener != nullptr) {
                    Go(kComparing);
                } else {
                    ReportError("No Listener Set, can't resolve User Error");
                    Go(kInvalid);
                }
                return;
            }
            // Local "A" and remote "A" give GOOD, "A" and "B" give DOWNLOADING. An empty local id
            // also differs, so a fresh installation fetches the saved copy.
            Go(local != m_remoteId ? kDownloading : kGood);
        } else if (In(kBooting)) {
            m_remoteId = isText ? KString(Opal::OpalVarToString(value)) : KString();
            if (m_remoteId.empty())
                AdoptLocalId();
            else
                Go(local != m_remoteId ? kDownloading : kGood);
        }
    });
}

void FIRSessionID::OnReadFailed(const KString& path, const KString& error)
{
    (void)path, (void)error;
    FromOutside([&] {
        if (In(kLoggingIn)) {
            // A failed read may just mean that the connection is gone, which is reported as such.
            // If the connection stands, the failure is handled like a missing remote id.
            if (!CheckConnection(m_lastError)) {
                Go(kInvalid);
                return;
            }
            const KString uid = GetUserId(m_lastError);
            if (uid.empty()) {
                Go(kInvalid);
                return;
            }
            if (PlayerData::GetUserId().empty())
                PlayerData::SetUserId(uid);
            AdoptLocalId();
        } else if (In(kBooting)) {
            if (!CheckConnection(m_lastError)) {
                Go(kInvalid);
                return;
            }
            const KString local = PlayerData::GetSessionId();
            if (local.empty()) {
                if (m_listener != nullptr)
                    CreateSessionId();
                return;
            }
            const KString uid = GetUserId(m_lastError);
            const KString target = SocialPaths::UserSessionId(uid);
            if (!uid.empty() && !target.empty())
                FIRDatabase::Write(Opal::IObserver<IFirebaseDBListener>::GetWeak(), target,
                                   Opal::OpalVar(std::string(local)));
        }
    });
}

void FIRSessionID::OnWriteSuccess(const KString& path)
{
    (void)path;
    FromOutside([&] {
        if (In(kBooting) || In(kLoggingIn)) {
            m_remoteId = PlayerData::GetSessionId();
            Go(kGood);
        } else if (In(kGood) && m_listener != nullptr) {
            m_listener->OnRemoteSessionUpdate(this, m_remoteId, true);
        }
    });
}

void FIRSessionID::OnWriteFailed(const KString& path, const KString& error)
{
    (void)path, (void)error;
    FromOutside([&] {
        if (In(kBooting) || In(kLoggingIn)) {
            m_remoteId.clear();
            Go(kInvalid);
        } else if (In(kGood)) {
            // Kept because the listener is told which id was lost after m_remoteId has been
            // cleared and INVALID entered.
            const KString old = m_remoteId;
            m_remoteId.clear();
            Go(kInvalid);
            if (m_listener != nullptr)
                m_listener->OnRemoteSessionUpdate(this, old, false);
        }
    });
}

void FIRSessionID::OnValueChanged(const KString& path, Opal::OpalVar value)
{
    (void)path;
    // Values that arrive during a check are skipped, as m_remoteId is not settled yet. No state is
    // changed here, so FromOutside is not needed; a listener that calls Login in response enters
    // it there.
    if (!In(kGood) || !Opal::OpalVarIsString(value))
        return;
    const KString id = Opal::OpalVarToString(value);
    if (id != m_remoteId && m_listener != nullptr)
        m_listener->OnSecondDeviceDetected(this, id);
}

void FIRSessionID::OnValueCancelled(const KString& path, const KString& error)
{
    (void)path;
    FromOutside([&] {
        // Without the watch a second device would go unnoticed, so GOOD cannot be kept.
        Go(kInvalid);
        if (m_listener != nullptr)
            m_listener->OnError(this, error);
    });
}

void FIRSessionID::OnDownloadFailed(const KString& path, const KString& error)
{
    (void)path;
    // The error is stored first and reported once, by the entry of INVALID,
    // whether the back end answers inside the download request or later.
    FromOutside([&] {
        m_lastError = error;
        Go(kInvalid);
    });
}

void FIRSessionID::OnDownloadDone(const KString& path, int64_t bytes)
{
    (void)path, (void)bytes;
    // Progress and completion are passed on without moving the machine.
    if (m_listener != nullptr)
        m_listener->OnDownloadDone(this);
}

void FIRSessionID::OnDownloadReport(const KString& path, int64_t bytes)
{
    (void)path;
    if (m_listener != nullptr)
        m_listener->OnDownloadReport(this, bytes);
}
