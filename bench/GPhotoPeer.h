#pragma once
// libgphoto2 as the peer of the camera benchmarks, in the benchmark's own
// process: the list of camera drivers (loading it opens every driver),
// libgphoto2's "Directory Browse" camera opened on a folder, and every file
// of that camera listed and downloaded into another folder as
// `gphoto2 --get-all-files` does it: the camera's folders walked from "/",
// each file got whole (GP_FILE_TYPE_NORMAL) into a file of its own name.

#include <gphoto2/gphoto2.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// The camera drivers' list, loaded when made; one per benchmark run, as a
// program loads it once.
class GPhotoDrivers {
public:
    GPhotoDrivers()
        : fContext(gp_context_new())
    {
        if (gp_abilities_list_new(&fList) < GP_OK)
            fList = nullptr;
        else if (gp_abilities_list_load(fList, fContext) < GP_OK) {
            gp_abilities_list_free(fList);
            fList = nullptr;
        }
    }
    ~GPhotoDrivers()
    {
        if (fList)
            gp_abilities_list_free(fList);
        if (fContext)
            gp_context_unref(fContext);
    }
    GPhotoDrivers(const GPhotoDrivers&) = delete;
    GPhotoDrivers& operator=(const GPhotoDrivers&) = delete;

    bool Loaded() const { return fList && fContext; }
    GPContext* Context() const { return fContext; }

    // The abilities of the driver of `model`; false when there is none.
    bool Abilities(const char* model, CameraAbilities& abilities) const
    {
        const int index = fList ? gp_abilities_list_lookup_model(fList, model) : GP_ERROR;
        return index >= GP_OK && gp_abilities_list_get_abilities(fList, index, &abilities) >= GP_OK;
    }

private:
    GPContext* fContext = nullptr;
    CameraAbilitiesList* fList = nullptr;
};

// libgphoto2's "Directory Browse" camera on `folder` ("disk:<folder>"),
// opened when made (the ports' list loaded and looked up, the driver
// initialised) and closed when it goes.
class DirectoryBrowseCamera {
public:
    DirectoryBrowseCamera(const GPhotoDrivers& drivers, const std::string& folder)
        : fContext(drivers.Context())
    {
        CameraAbilities abilities {};
        if (!drivers.Abilities("Directory Browse", abilities) || gp_camera_new(&fCamera) < GP_OK) {
            fCamera = nullptr;
            return;
        }
        bool ok = gp_camera_set_abilities(fCamera, abilities) >= GP_OK;
        GPPortInfoList* ports = nullptr;
        ok = ok && gp_port_info_list_new(&ports) >= GP_OK;
        ok = ok && gp_port_info_list_load(ports) >= GP_OK;
        const int index = ok ? gp_port_info_list_lookup_path(ports, ("disk:" + folder).c_str()) : GP_ERROR;
        GPPortInfo port {};
        ok = ok && index >= GP_OK && gp_port_info_list_get_info(ports, index, &port) >= GP_OK;
        ok = ok && gp_camera_set_port_info(fCamera, port) >= GP_OK;
        if (ports)
            gp_port_info_list_free(ports);
        ok = ok && gp_camera_init(fCamera, fContext) >= GP_OK;
        fOpen = ok;
    }
    ~DirectoryBrowseCamera()
    {
        if (!fCamera)
            return;
        if (fOpen)
            gp_camera_exit(fCamera, fContext);
        gp_camera_free(fCamera);
    }
    DirectoryBrowseCamera(const DirectoryBrowseCamera&) = delete;
    DirectoryBrowseCamera& operator=(const DirectoryBrowseCamera&) = delete;

    bool IsOpen() const { return fOpen; }

    // Lists every file of the camera and downloads each into `target`
    // under its own name; answers the bytes written, 0 when the listing or
    // a download failed.
    std::uint64_t DownloadAll(const std::string& target)
    {
        std::vector<std::pair<std::string, std::string>> files; // folder, name
        if (!fOpen || !List("/", files))
            return 0;
        std::uint64_t written = 0;
        for (const auto& [folder, name] : files) {
            const int fd = ::open((target + "/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0)
                return 0;
            CameraFile* file = nullptr;
            if (gp_file_new_from_fd(&file, fd) < GP_OK) { // the file owns `fd` from here on
                ::close(fd);
                return 0;
            }
            unsigned long size = 0;
            const bool got = gp_camera_file_get(fCamera, folder.c_str(), name.c_str(), GP_FILE_TYPE_NORMAL, file,
                                                fContext) >= GP_OK
                && gp_file_get_data_and_size(file, nullptr, &size) >= GP_OK;
            gp_file_free(file);
            if (!got)
                return 0;
            written += size;
        }
        return written;
    }

private:
    // The files of `folder` and of the folders under it.
    bool List(const std::string& folder, std::vector<std::pair<std::string, std::string>>& files)
    {
        CameraList* list = nullptr;
        if (gp_list_new(&list) < GP_OK)
            return false;
        bool ok = gp_camera_folder_list_files(fCamera, folder.c_str(), list, fContext) >= GP_OK;
        for (int i = 0, count = ok ? gp_list_count(list) : 0; ok && i < count; ++i) {
            const char* name = nullptr;
            ok = gp_list_get_name(list, i, &name) >= GP_OK && name;
            if (ok)
                files.emplace_back(folder, name);
        }
        std::vector<std::string> subfolders;
        ok = ok && gp_list_reset(list) >= GP_OK
            && gp_camera_folder_list_folders(fCamera, folder.c_str(), list, fContext) >= GP_OK;
        for (int i = 0, count = ok ? gp_list_count(list) : 0; ok && i < count; ++i) {
            const char* name = nullptr;
            ok = gp_list_get_name(list, i, &name) >= GP_OK && name;
            if (ok)
                subfolders.push_back((folder == "/" ? "/" : folder + "/") + name);
        }
        gp_list_free(list);
        for (const std::string& subfolder : subfolders)
            ok = ok && List(subfolder, files);
        return ok;
    }

    GPContext* fContext = nullptr;
    Camera* fCamera = nullptr;
    bool fOpen = false;
};

} // namespace bench
