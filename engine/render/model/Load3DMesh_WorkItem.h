#pragma once

// The loader work item that reads a mesh on a background worker and hands
// it to its mesh display object on the thread that pumps the loader.
//
// It is written over its collaborators so the low layer does not depend on
// the display objects; Load3DMeshWorkItem fixes the base to the loader's
// OpalThreads::IWorkItem:
//   Base      the loader's work-item base (state, cancelled flag, priority,
//             auto-destroy flag);
//   Target    the mesh display object: GetModelScale() -> float and
//             SetMesh(const Opal::CountedRef<Data>&);
//   Data      the shared mesh data: LoadFile(path) -> bool, GetModel() ->
//             KModel* (none before loading) and BuildGeometry(sorter, culler,
//             vertex hook, level).
// Execute builds a new model and mesh data that no other thread sees until
// OnFinishedCallBack runs; neither takes a lock.

#include <string>

#include "engine/render/model/KModel.h"
#include "engine/system/CountedRef.h"
#include "engine/system/KLog.h"
#include "engine/system/KString.h"
#include "engine/threads/IWorkItem.h"

template <typename Base, typename Target, typename Data>
class Load3DMesh_WorkItem : public Base {
public:
    Load3DMesh_WorkItem(const char* path, Target* target) : m_target(target), m_path(path ? path : "") {}

    // Runs on a background worker; false logs and reports the error text.
    bool Execute()
    {
        if (m_target == nullptr)
            return true;
        const float scale = m_target->GetModelScale();
        Data* data = new Data();
        m_meshData.Adopt(data);
        if (!data->LoadFile(m_path.c_str())) {
            m_error = "Load3DMesh_WorkItem::Execute failed to LoadModel " + m_path;
            // The loader passes the description only to its listeners.
            KLog::print("%s", m_error.c_str());
            // A failed load hands nothing over: the target stays as it was.
            m_meshData.Reset();
            return false;
        }
        KModel* model = data->GetModel();
        if (model != nullptr && scale != 1.0f) {
            for (float& coordinate : model->positions)
                coordinate *= scale;
        }
        data->BuildGeometry(nullptr, nullptr, nullptr, 1);
        return true;
    }

    // Runs on the thread that pumps the loader, after a successful Execute.
    void OnFinishedCallBack()
    {
        if (m_target != nullptr && m_meshData)
            m_target->SetMesh(m_meshData);
        m_target = nullptr;
        m_meshData.Reset();
    }

    KString GetDescription() const { return KString(m_error); }

    const Opal::CountedRef<Data>& getMeshData() const { return m_meshData; }

private:
    std::string m_error;
    Target* m_target = nullptr;
    KString m_path;
    Opal::CountedRef<Data> m_meshData;
};

// The work item the loader queues: Execute, OnFinishedCallBack and
// GetDescription override the IWorkItem operations.
template <typename Target, typename Data>
using Load3DMeshWorkItem = Load3DMesh_WorkItem<OpalThreads::IWorkItem, Target, Data>;
