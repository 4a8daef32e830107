/*
 * Reads or changes one boot variable, with useKernelStore first resetting the shared partition
 * descriptors and picking the back-end for the call. On the partition path a read looks the name
 * up in the loaded block. A write edits that block in memory, renews its CRC and then copies it to
 * flash.
 */
#include "envstore/syspara.h"

#include "envstore/kernelstore.h"
#include "envstore/mtdtable.h"
#include "envstore/partition.h"
#include "envstore/profile.h"
#include "envstore/records.h"
#include "envstore/socinfo.h"
#include "platform/check.h"

static const char s_checkSource[] = "envstore/syspara";

namespace {

// The two node buffers of one load-modify-write.
struct CopyNodes {
    char path1[ENV_NODE_SIZE];
    char path2[ENV_NODE_SIZE];
};

bool useKernelStore(CopyNodes& nodes)
{
    env_prepare_node(nodes.path1);
    env_prepare_node(nodes.path2);
    mtd_fd1.reset();
    mtd_fd2.reset();
    uint32_t chipId = 0;
    uint32_t second = 0;
    kel_getsocinfo(&chipId, &second);
    const EnvProfile& profile = env_profile();
    return profile.alwaysKernelStore || chip_in_families(chipId, profile.kernelStoreFamilies);
}

// Lets go of the partitions' lock when the call is over, however it ends.
struct LockRelease {
    ~LockRelease() { env_unlock(); }
};

}  // namespace

int kel_getsyspara(const char* name, char* buffer, uint32_t* size)
{
    KIOSKER_CHECK(buffer && size);
    CopyNodes nodes;
    if (useKernelStore(nodes)) return kernel_env_get(name, buffer, size);
    // Declared ahead of the block, so it is destroyed after it: the lock is still held while the
    // block goes away, and is released even when loading fails.
    LockRelease release;
    EnvBlock block = sf_env_init(nodes.path1, nodes.path2, EnvAccess::Read);
    if (!block) return 1;
    return env_read_para(name, buffer, block.get(), size) == 0 ? 0 : 1;
}

int kel_setsyspara(const char* name, const char* value)
{
    CopyNodes nodes;
    if (useKernelStore(nodes)) return kernel_env_set(name, value);
    LockRelease release;
    EnvBlock block = sf_env_init(nodes.path1, nodes.path2, EnvAccess::Change);
    if (!block) return 1;
    if (env_write_para_byte(name, value, block.get()) != 0) return 1;
    // Must follow the edit, since the stored CRC has to match the changed data.
    update_crc32(block.get());
    return copy_to_uboot_valid_env(block.get(), nodes.path1, nodes.path2) == 0 ? 0 : 1;
}
